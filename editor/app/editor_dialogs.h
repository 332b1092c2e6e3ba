// The dialogs the command dispatcher opens that are built apart from it:
// the go-to dialog, the open dialog, the disk properties and the About box,
// each reached through a function here, so that a test can stand in for
// the user.
#pragma once

#include <cstdint>

namespace FX {
class FXWindow;
}

struct disk_position;

struct qv_editor_dialogs {
  // Runs the go-to dialog owned by `owner` for the cursor and the range
  // [first, last]; true when accepted, with the target in *target (its
  // sector, offset 0, the hex pane and the high nibble).
  bool (*runGoto)(FX::FXWindow* owner, const disk_position& cursor, uint32_t firstSector, uint32_t lastSector,
                  disk_position* target);
  // Shows another open dialog beside the main windows.
  void (*openDisk)() = nullptr;
  // The properties of the disk with that id, owned by `owner`.
  void (*showProperties)(FX::FXWindow* owner, uint32_t diskId);
  // The About box owned by `owner`.
  void (*showAbout)(FX::FXWindow* owner);

  qv_editor_dialogs();
};

// The program's dialogs.
qv_editor_dialogs& qv_editorDialogs();
