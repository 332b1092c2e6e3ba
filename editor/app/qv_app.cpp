#include "editor/app/qv_app.h"

#include "browser/app/engine_link.h"
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_open_dlg.h"
#include "editor/app/switcher_settings.h"
#include "editor/core/qv_encodings.h"
#include "engine/model/callbacks.h"
#include "engine/ops/engine_ids.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <memory>

#include <fx.h>

namespace {

// The engine's start flags for the local computer (its creation takes
// them): the journal stays off.
constexpr FXuint editor_start_flags = 3;

FX::FXApp* editor_app = nullptr;

}  // namespace

qv_app::qv_app() : FXZDaApp(catalogString(MSG_APPLICATION), catalogString(MSG_VENDOR), Key) {}

qv_app::~qv_app() = default;

// Whatever holds the program's input (a dialog's modal loop, the progress
// dialog of a block operation, the busy dialog of the engine's start) is
// what the user gets to see: a window opened beside it would take input
// in the middle of that work.
FX::FXWindow* qv_app::onSecondInstance() {
  if (FX::FXWindow* modal = getModalWindow()) {
    // One not shown (yet, or any more) stands for the window it belongs to.
    FX::FXWindow* shown = getActiveWindow();
    return shown != getRootWindow() ? shown : modal;
  }
  return qv_showOpenDialog();
}

FXint qv_app::onDiskError(FXint, FXint, FXuint) { return IO_DECISION_ABORT; }

FXuint qv_app::getEngineStartFlags() { return editor_start_flags; }

void qv_startEditor(FX::FXApp* application) {
  editor_app = application;
  qv_startEncodings();
  if (FXZApp* look = FXZApp::of(application)) look->getCollator();
}

void qv_stopEditor() { qv_stopEncodings(); }

FX::FXApp* qv_editorApp() { return editor_app; }

bool qv_restoreSession() {
  FX::FXApp* app = FX::FXApp::instance();
  FXZApp* look = FXZApp::of(app);
  if (!look) return false;
  const switcher_session session = qv_readSwitcherSession(look->settings(), switcher_section);

  engine_link::command(CMD_SELECT_LOCAL_COMPUTER, 0);
  const auto diskCount = static_cast<uint32_t>(engine_link::query(QUERY_DISK_COUNT));
  if (!qv_sessionDiskExists(session, diskCount)) return false;
  engine_link::command(CMD_SELECT_DISK_AT, session.diskNumber);
  session_disk disk;
  disk.lastSector = static_cast<uint32_t>(engine_link::query(QUERY_DISK_LAST_SECTOR));
  disk.sectorSize = static_cast<uint32_t>(engine_link::query(QUERY_SECTOR_SIZE));
  disk.signature = static_cast<uint32_t>(engine_link::query(QUERY_DISK_SIGNATURE));
  if (!qv_sessionFits(session, disk)) return false;

  const auto diskId = static_cast<uint32_t>(engine_link::query(QUERY_DISK_ID));
  fx_qv_window* window =
      qv_openMainWindow(diskId, session.firstSector, session.sectorCount, session.sector, session.offset);
  window->restored = true;
  window->create();
  return true;
}

int qv_main(int argc, char** argv) {
  auto* app = new qv_app();
  app->init(argc, argv);
  new FX::FXToolTip(app);
  app->create();
  qv_startEditor(app);

  if (engine_link::query(QUERY_DISK_COUNT) != 0) {
    if (!qv_restoreSession()) qv_openDiskDialog();
    app->run();
  } else {
    // No window is shown yet: the box belongs to the root window.
    showMessageBox(app->getRootWindow(), MSGBOX_TYPE_ERROR, catalogString(MSG_NO_DISK), FXString(), MSGBOX_OK);
  }

  qv_deleteOpenDialogs(app);
  qv_stopEditor();
  engine_link::stop();
  app->destroy();
  delete app;
  editor_app = nullptr;
  return 0;
}
