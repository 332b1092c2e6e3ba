// A dialog made and shown on the test server's screen (not run modally),
// deleted at the end of the test.
#pragma once

#include "platform/support/gui_harness.h"

#include <fx.h>

template <class Dialog>
struct shown {
  explicit shown(Dialog* d) : dialog(d) {
    dialog->create();
    dialog->show(FX::PLACEMENT_SCREEN);
    testgui::pump(dialog->getApp());
  }
  ~shown() { delete dialog; }
  shown(const shown&) = delete;
  shown& operator=(const shown&) = delete;
  Dialog* operator->() const { return dialog; }
  Dialog* dialog;
};
