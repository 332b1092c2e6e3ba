// What windows do while they wait, on a real X server: a default button
// that does not hold the focus shows when its window becomes active and
// stops being it, without anything asking it to repaint, and a window of
// the platform's widgets uses no processor time at either depth, while one
// that keeps polling is seen taking it on a busy machine too.
#include "platform/look/FXButton.h"
#include "platform/look/FXCheckButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/FXProgressBar.h"
#include "platform/look/FXScrollbar.h"
#include "platform/look/paint_dispatch.h"
#include "platform/support/gui_harness.h"
#include "platform/support/idle_cpu.h"
#include "platform/textview/FXZTextView.h"

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace {

using testgui::Screen;
using testgui::TestWindow;

// Gives a top-level window the keyboard (null: no window has it), as a
// window manager does; true when the application then counts it as active.
bool activate(FX::FXApp* app, FX::FXWindow* top) {
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, top ? static_cast<Window>(top->id()) : None, RevertToNone, CurrentTime);
  XSync(d, False);
  testgui::pump(app);
  return app->getActiveWindow() == top;
}

std::vector<FXColor> look(FX::FXWindow* w) { return testgui::pixels(w, 0, 0, w->getWidth(), w->getHeight()); }

TEST(DefaultButton, WithoutTheFocusItShowsWhenItsWindowBecomesActive) {
  GUI_APP(app, Screen::Depth24);
  ASSERT_TRUE(fxSkinnedLook());
  TestWindow win(app);
  constexpr FXuint fixed = FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT;
  auto* check = new FXCheckButton(win.box(), u"Remember");
  auto* button = new FXButton(win.box(), u"Write", nullptr, nullptr, 0, FX::BUTTON_NORMAL | fixed, 0, 0, 80, 26);
  win.show();
  button->setDefault(TRUE);
  check->setFocus();
  if (!activate(app, nullptr)) GUI_SKIP_OR_FAIL("the window keeps the focus");
  const std::vector<FXColor> inactive = look(button);
  if (!activate(app, win.top())) GUI_SKIP_OR_FAIL("the server gave the window no focus");
  ASSERT_EQ(button->getSkinState(), 4);
  // Nothing asked the button to repaint: it did so because its window
  // became active, and shows what a repaint shows.
  const std::vector<FXColor> active = look(button);
  EXPECT_NE(active, inactive);
  button->update();
  EXPECT_EQ(look(button), active);
  // The window loses the keyboard: the frame goes again.
  ASSERT_TRUE(activate(app, nullptr));
  EXPECT_EQ(button->getSkinState(), 0);
  EXPECT_EQ(look(button), inactive);
}

class WaitingWindow : public testgui::OnEachScreen {};

TEST_P(WaitingWindow, OfWidgetsUsesNoProcessorTime) {
  GUI_APP(app, GetParam());
  TestWindow win(app, 360, 300);
  new FXLabel(win.box(), u"&Sector 12345 of 67890");
  new FXButton(win.box(), u"&Write");
  new FXCheckButton(win.box(), u"&Remember");
  auto* bar = new FXProgressBar(win.box(), nullptr, 0, FXuint(FX::PROGRESSBAR_NORMAL) | FX::LAYOUT_FILL_X);
  bar->setProgress(40);
  auto* scroll = new FXScrollbar(win.box(), nullptr, 0, FXuint(FX::SCROLLBAR_HORIZONTAL) | FX::LAYOUT_FILL_X);
  scroll->setRange(100);
  auto* view = new FXZTextView(win.box(), nullptr, 0, FX::LAYOUT_FILL_X | FX::LAYOUT_FIX_HEIGHT, 0, 0, 0, 60);
  view->setText(FXString(u"Some <b>text</b> that wraps in the view, as the dialogs show it."));
  new FXMenuCommand(win.box(), u"&Hex view\tCtrl+H");
  win.show();
  EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit);
}

GUI_ON_EACH_SCREEN(WaitingWindow);

// Keeps the processor busy as a window that keeps repainting does: a
// timer due every few milliseconds that works for 20 ms of the thread's own
// processor time each time.
class Poller : public FX::FXObject {
  FXDECLARE(Poller)
 public:
  enum { ID_POLL = 1 };
  Poller() = default;
  explicit Poller(FX::FXApp* app) : app(app) { app->addTimeout(this, ID_POLL, 5); }
  ~Poller() override {
    if (app) app->removeTimeout(this, ID_POLL);
  }
  long onPoll(FX::FXObject*, FX::FXSelector, void*) {
    const double end = threadSeconds() + 0.02;
    while (threadSeconds() < end) {
    }
    app->addTimeout(this, ID_POLL, 5);
    return 1;
  }

 private:
  static double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }
  FX::FXApp* app = nullptr;
};

FXDEFMAP(Poller) PollerMap[] = {FXMAPFUNC(FX::SEL_TIMEOUT, Poller::ID_POLL, Poller::onPoll)};
FXIMPLEMENT(Poller, FX::FXObject, PollerMap, ARRAYNUMBER(PollerMap))

// What the waiting windows' measure is there to find: a window that keeps
// working takes most of the time its thread could run, also when other
// work on the machine leaves it a fraction of the wall time.
TEST(PollingWindow, TakesMostOfTheTimeItsThreadCouldRun) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  new FXLabel(win.box(), u"&Sector 12345 of 67890");
  win.show();
  Poller poller(app);
  EXPECT_GT(testgui::busyCpuShare(app, std::chrono::milliseconds(300)), 0.5);
  // Nor does the measure of a waiting window take it for one, span by span.
  EXPECT_GT(testgui::idleCpuShare(app, std::chrono::milliseconds(300)), testgui::idleCpuLimit);
}

}  // namespace
