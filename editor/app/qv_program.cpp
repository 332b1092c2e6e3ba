/*
 * Keeps the process-wide counts of main windows and shown open dialogs, and ends the event loop.
 */
#include "editor/app/qv_program.h"

#include <fx.h>

int& qv_mainWindowCount() {
  static int count = 0;
  return count;
}

int& qv_openDialogCount() {
  static int count = 0;
  return count;
}

void qv_quit(FX::FXWindow* window) {
  FX::FXApp* app = window ? window->getApp() : FX::FXApp::instance();
  if (app) app->exit(0);
}
