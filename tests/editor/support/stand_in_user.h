// A test's own user of the editor's core for part of what the core asks
// (the save prompt, the error reports): installed while it lives, as the
// application installs its own, it leaves the rest to the user installed
// before it (the application's dialogs, or none), so that a test plays
// only the part it watches.
#pragma once

#include "editor/core/core_user.h"

class stand_in_user : public qv_core_user {
 public:
  stand_in_user(const stand_in_user&) = delete;
  stand_in_user& operator=(const stand_in_user&) = delete;

  void setOwner(FX::FXWindow* window) override { before_.setOwner(window); }
  FX::FXWindow* owner() override { return before_.owner(); }

  void beginProgress(const FXString& title, bool* cancel) override { before_.beginProgress(title, cancel); }
  void stepProgress() override { before_.stepProgress(); }
  void showSectorsLeft(uint64_t sectorsLeft) override { before_.showSectorsLeft(sectorsLeft); }
  void endProgress() override { before_.endProgress(); }

  void readError(uint32_t sector) override { before_.readError(sector); }
  void writeError(stddisk* disk, uint32_t sector) override { before_.writeError(disk, sector); }
  void fileError(FXuint message) override { before_.fileError(message); }

  int askSaveSector(FX::FXWindow* owner, sector_buffer* buffer) override {
    return before_.askSaveSector(owner, buffer);
  }
  int askSaveSectors(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers) override {
    return before_.askSaveSectors(owner, buffers);
  }
  void saveError(FX::FXWindow* owner, sector_buffer* buffer) override { before_.saveError(owner, buffer); }

 protected:
  stand_in_user() : before_(qv_coreUser()), installed_(this) {}

 private:
  // The user installed before, or the unattended one.
  qv_core_user& before_;
  qv_core_user_install installed_;
};
