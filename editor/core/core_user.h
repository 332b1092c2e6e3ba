// What the editor's core asks of the user in front of it: to watch the
// progress of a long block operation (search, fill, paste, block
// transfers) and cancel it, to hear what went wrong in one (a sector that
// could not be read or written, a file that could not be opened, read or
// written), and to answer whether modified sectors are to be saved before
// they are left or overwritten. The boxes of a block operation belong to
// the window the command that runs it names (the owner); a view asks about
// its sector in its own window.
//
// The application installs the user backed by its dialogs for its
// lifetime; a test installs its own the same way. With none installed the
// core works unattended: no progress is shown, each error is a line on the
// standard error stream so that none goes unsaid, and every question
// answers cancel, so that nothing is saved or dropped without the user.
// GUI thread only.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <cstdint>
#include <vector>

namespace FX {
class FXWindow;
}

class sector_buffer;
class stddisk;

// Answers of the save prompt.
enum : int {
  SAVE_ANSWER_SAVE = 0,
  SAVE_ANSWER_DISCARD = 1,
  SAVE_ANSWER_CANCEL = 2,
};

class qv_core_user {
 public:
  virtual ~qv_core_user() = default;

  // --- the window of the block operation that runs now ---
  // The command that runs a block operation names the window it runs for
  // (null afterwards: none).
  virtual void setOwner(FX::FXWindow* window) = 0;
  // That window, which owns the progress and the boxes of the operation;
  // null when none was named.
  virtual FX::FXWindow* owner() = 0;

  // --- the progress of a block operation (the rule is qv_progress_run's) ---
  // Shows the progress under title; the step count starts at 0. The user's
  // Cancel sets *cancel.
  virtual void beginProgress(const FXString& title, bool* cancel) = 0;
  // One more step on the bar (full after 100).
  virtual void stepProgress() = 0;
  // "{n} sectors left".
  virtual void showSectorsLeft(uint64_t sectorsLeft) = 0;
  // The progress goes.
  virtual void endProgress() = 0;

  // --- what went wrong in a block operation ---
  // "Sector {0} read error".
  virtual void readError(uint32_t sector) = 0;
  // A sector of the disk could not be written: nothing after it was.
  virtual void writeError(stddisk* disk, uint32_t sector) = 0;
  // A catalog message about the file ("Unable to create a file", "Write to
  // a file error", "Read from a file error", "Block is too large").
  virtual void fileError(FXuint message) = 0;

  // --- the save prompt, in the window that asks ---
  // Whether the modified sector is to be saved: SAVE_ANSWER_*.
  virtual int askSaveSector(FX::FXWindow* owner, sector_buffer* buffer) = 0;
  // Once for the modified sectors that a direct write is about to
  // overwrite, or that the program's end leaves: SAVE_ANSWER_*.
  virtual int askSaveSectors(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers) = 0;
  // The sector could not be saved; its edits are kept.
  virtual void saveError(FX::FXWindow* owner, sector_buffer* buffer) = 0;
};

// The user installed, or the unattended one when none is.
qv_core_user& qv_coreUser();
// Installs a user (null: none); returns the one installed before.
qv_core_user* qv_setCoreUser(qv_core_user* user);

// Installs a user while it lives; the one installed before comes back
// after.
class qv_core_user_install {
 public:
  explicit qv_core_user_install(qv_core_user* user) : previous_(qv_setCoreUser(user)) {}
  ~qv_core_user_install() { qv_setCoreUser(previous_); }
  qv_core_user_install(const qv_core_user_install&) = delete;
  qv_core_user_install& operator=(const qv_core_user_install&) = delete;

 private:
  qv_core_user* previous_;
};
