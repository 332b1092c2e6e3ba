// The engine's callbacks reach their handlers on the GUI thread: a hook
// packs the call (the application, the handler, the arguments) into a
// callable on its own stack and hands runOnGuiThread a runner and the
// callable's address.  The record lives long enough because the hook does
// not return before the runner has finished.
#pragma once

#include "platform/app/FXZarvoldApp.h"

#include <type_traits>

template <class Call>
FXint runOnGuiThreadAndWait(FXZarvoldApp* app, Call& call) {
  static_assert(std::is_invocable_r_v<FXint, Call&>);
  return app->runOnGuiThread([](void* record) -> FXint { return (*static_cast<Call*>(record))(); }, &call);
}

// The current application as the class whose hooks are installed, or null.
template <class App>
App* currentApplicationAs() {
  return dynamic_cast<App*>(FXZarvoldApp::getCurrent());
}
