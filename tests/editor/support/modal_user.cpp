#include "editor/support/modal_user.h"

#include "platform/support/gui_harness.h"

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>

FXDEFMAP(modal_user) modal_userMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, modal_user::ID_LOOK, modal_user::onLook),
};
FXIMPLEMENT(modal_user, FX::FXObject, modal_userMap, ARRAYNUMBER(modal_userMap))

namespace {

constexpr int look_every_ms = 10;
constexpr int most_tries = 500;

}  // namespace

modal_user::modal_user(FX::FXApp* app, std::function<bool(FX::FXWindow*)> wanted, action_fn action)
    : app_(app), wanted_(std::move(wanted)), action_(std::move(action)) {
  app_->addTimeout(this, ID_LOOK, look_every_ms);
}

modal_user::~modal_user() {
  if (app_) app_->removeTimeout(this, ID_LOOK);
}

long modal_user::onLook(FX::FXObject*, FX::FXSelector, void*) {
  FX::FXWindow* modal = app_->getModalWindow();
  if (modal && modal->shown() && wanted_(modal)) {
    ++seen;
    testgui::pump(app_);
    action_(modal);
    return 1;
  }
  if (++tries_ < most_tries)
    app_->addTimeout(this, ID_LOOK, look_every_ms);
  else if (app_->getModalWindow())
    app_->stopModal(0);
  return 1;
}

bool activateWindow(FX::FXWindow* top) {
  FX::FXApp* app = top->getApp();
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, static_cast<Window>(top->id()), RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  testgui::pump(app);
  return app->getActiveWindow() == top;
}
