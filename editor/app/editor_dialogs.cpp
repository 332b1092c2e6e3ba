/*
 * Holds the function pointers the editor calls to open its dialogs, filled with the real dialogs
 * by default, in one instance made on first use. A test replaces the pointers to stand in for the
 * user.
 */
#include "editor/app/editor_dialogs.h"

#include "editor/app/qv_open_dlg.h"
#include "editor/app/toolbar_icons.h"
#include "editor/dialogs/qv_about.h"
#include "editor/dialogs/qv_goto_dlg.h"
#include "editor/dialogs/qv_properties_dlg.h"
#include "editor/dialogs/qv_widgets.h"

#include <memory>

#include <fx.h>

namespace {

// The About box with the program's picture, made for the box and deleted
// after it.
void showAboutWithPicture(FX::FXWindow* owner) {
  // The icon is owned by the unique_ptr and is deleted when qv_showAbout returns, so the box must
  // not keep it past that call.
  const std::vector<FXuchar>& png = qv_aboutIconPng();
  // Without an owner, the application instance supplies the app the icon is made for.
  FX::FXApp* app = owner ? owner->getApp() : FX::FXApp::instance();
  std::unique_ptr<FX::FXIcon> picture(qv_makeIcon(app, png.data(), static_cast<FXuint>(png.size())));
  qv_showAbout(owner, picture.get());
}

void openDiskDialog() { qv_openDiskDialog(); }

}  // namespace

qv_editor_dialogs::qv_editor_dialogs()
    : runGoto(qv_runGoto),
      openDisk(openDiskDialog),
      showProperties(qv_showDiskProperties),
      showAbout(showAboutWithPicture) {}

qv_editor_dialogs& qv_editorDialogs() {
  // The table is created on the first call, and changes made to it last for the whole run.
  static qv_editor_dialogs dialogs;
  return dialogs;
}
