// The messages every window of the system answers, and what the system's
// application adds: context help through the launcher, context menus,
// owned windows hidden with their owner, owners kept from input (and from
// close requests) while a modal dialog runs, the innermost modal window,
// parent visibility, deferred document notifications, the minimum size,
// the application's factories, and an event loop that takes the events a
// round trip of its idle work queued.
#include "platform/look/FXZApp.h"
#include "platform/look/FXZPainter.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/FXZWindow.h"
#include "platform/look/image_options.h"
#include "platform/look/pixel_blend.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/support/gui_harness.h"
#include "platform/support/program_watch.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <FXPNGImage.h>
#include <fxkeys.h>
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testgui::pump;
using testgui::Screen;

// Packs an integer into the void* payload that message handlers take, so a state, a set of bits or
// -1 can travel the way the toolkit passes such values.
void* data(FXival v) { return reinterpret_cast<void*>(v); }

// Records what the help commands ask of the OS layer.
class RecordingWinAPI : public FXWinAPI {
 public:
  // One recorded help request: the help file (empty when the caller passed null, so records
  // compare as strings), the help command and its data word.
  struct Call {
    std::u16string file;
    FXuint command;
    FXuval data;
  };
  // Records every request in the order made and returns 1 as success without showing any help, so
  // the tests read what was asked from calls alone.
  FXint winHelp(FX::FXWindow*, const char16_t* file, FXuint command, FXuval d) override {
    calls.push_back({file ? file : u"", command, d});
    return 1;
  }
  std::vector<Call> calls;
};

// Puts a recording OS layer in place for one test.
class RecordedHelp {
 public:
  // Swaps the global OS-layer pointer for the recorder, and the destructor puts the saved one
  // back; each test declares this before its windows, so it is in place when F1 is handled and
  // outlives them.
  RecordedHelp() : saved(fxwinapi) { fxwinapi = &recorder; }
  ~RecordedHelp() { fxwinapi = saved; }
  // Hands the tests the recorder's list so they can count and inspect the requests.
  std::vector<RecordingWinAPI::Call>& calls() { return recorder.calls; }

 private:
  RecordingWinAPI recorder;
  FXWinAPI* saved;
};

// Builds an F1 key press by hand and gives it to the top-level window as its hot-key message,
// skipping the X server; the result is the handler's answer, 1 when the key was taken.
long pressF1(FX::FXWindow* top) {
  FX::FXEvent ev{};
  ev.type = FX::SEL_KEYPRESS;
  ev.code = FX::KEY_F1;
  return top->handle(top, FXSEL(FX::SEL_KEYPRESS, FXZWindowHooks::ID_HOTKEY), &ev);
}

using Button = FXZWindow<FX::FXButton>;
using Box = FXZHorizontalFrame;

// A main window holding a box that holds a button, created and shown with the focus on the button,
// so a help lookup starts at the button and can climb through the box to the main window; each
// test sets helpContext on the level it wants found.
struct HelpWindow {
  std::unique_ptr<FXZMainWindow> top;
  Box* box = nullptr;
  Button* button = nullptr;
  explicit HelpWindow(FX::FXApp* app) {
    top = std::make_unique<FXZMainWindow>(app, "help", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
    box = new Box(top.get());
    button = new Button(box, "press");
    top->create();
    top->show(FX::PLACEMENT_DEFAULT);
    button->setFocus();
  }
};

// Only the box has a context: the focused button has none, so 77 must come from one level up, and
// the request names the file taken from the HelpFile setting.
TEST(ContextHelp, F1AsksUpFromTheFocusForAHelpContext) {
  GUI_APP(app, Screen::Depth24);
  RecordedHelp help;
  // The help file name goes into the application's settings before the window is made; the request
  // must repeat it as u"qv.hlp".
  app->settings().writeStringEntry("SETTINGS", "HelpFile", "qv.hlp");
  HelpWindow w(app);
  w.box->helpContext = 77;
  EXPECT_EQ(pressF1(w.top.get()), 1);
  ASSERT_EQ(help.calls().size(), 1u);
  EXPECT_EQ(help.calls()[0].file, u"qv.hlp");
  EXPECT_EQ(help.calls()[0].command, FXHELP_CONTEXT);
  EXPECT_EQ(help.calls()[0].data, 77u);
}

// With no helpContext set anywhere, F1 makes no request, and the window-help command sent to the
// main window returns 0, leaving it unhandled.
TEST(ContextHelp, WithoutAnyContextNothingIsShown) {
  GUI_APP(app, Screen::Depth24);
  RecordedHelp help;
  app->settings().writeStringEntry("SETTINGS", "HelpFile", "qv.hlp");
  HelpWindow w(app);
  pressF1(w.top.get());
  EXPECT_TRUE(help.calls().empty());
  EXPECT_EQ(w.top->handle(w.top.get(), FXSEL(FX::SEL_COMMAND, FXZWindowHooks::ID_WINDOWHELP), nullptr), 0);
}

// Neither the button nor the box has a context, so the lookup reaches the main window and uses its
// 9.
TEST(ContextHelp, TheTopLevelWindowsOwnContextServesWhenNothingInsideHasOne) {
  GUI_APP(app, Screen::Depth24);
  RecordedHelp help;
  app->settings().writeStringEntry("SETTINGS", "HelpFile", "qv.hlp");
  HelpWindow w(app);
  w.top->helpContext = 9;
  pressF1(w.top.get());
  ASSERT_EQ(help.calls().size(), 1u);
  EXPECT_EQ(help.calls()[0].command, FXHELP_CONTEXT);
  EXPECT_EQ(help.calls()[0].data, 9u);
}

// With the HelpFile setting empty the help command still returns 1, counted as handled, yet no
// request reaches the OS layer.
TEST(ContextHelp, AnEmptyHelpFileShowsNothingButTheRequestIsTaken) {
  GUI_APP(app, Screen::Depth24);
  RecordedHelp help;
  app->settings().writeStringEntry("SETTINGS", "HelpFile", "");
  HelpWindow w(app);
  w.button->helpContext = 5;
  EXPECT_EQ(w.button->handle(w.top.get(), FXSEL(FX::SEL_COMMAND, FXZWindowHooks::ID_HELP), nullptr), 1);
  EXPECT_TRUE(help.calls().empty());
}

// In a dialog, help takes two requests in this order: first the popup position, then the context
// shown as a popup; in a main window it was a single FXHELP_CONTEXT.
TEST(ContextHelp, HelpInADialogIsAPopupAtTheWindow) {
  GUI_APP(app, Screen::Depth24);
  RecordedHelp help;
  app->settings().writeStringEntry("SETTINGS", "HelpFile", "qv.hlp");
  HelpWindow owner(app);
  FXZDialog dialog(owner.top.get(), "dialog", FX::DECOR_TITLE | FX::DECOR_BORDER, 30, 40, 150, 80);
  auto* button = new Button(&dialog, "ok", nullptr, nullptr, 0,
                            FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_FIX_X | FX::LAYOUT_FIX_Y, 15, 12);
  button->helpContext = 12;
  dialog.create();
  dialog.show(FX::PLACEMENT_DEFAULT);
  pump(app);
  button->setFocus();
  pressF1(&dialog);
  ASSERT_EQ(help.calls().size(), 2u);
  EXPECT_EQ(help.calls()[0].command, FXHELP_SETPOPUP_POS);
  FXint x = 0, y = 0;
  // Starting from (0, 0), toScreen turns the button's own corner into screen coordinates in place;
  // the expected word packs x into the low 16 bits and y above them, so a corner at (130, 52)
  // gives 130 + 52 × 65536 = 3408002.
  FXZWindowHooks::toScreen(button, x, y);
  EXPECT_EQ(help.calls()[0].data, (static_cast<FXuval>(x) & 0xFFFF) | (static_cast<FXuval>(y) << 16));
  EXPECT_EQ(help.calls()[1].command, FXHELP_CONTEXTPOPUP);
  EXPECT_EQ(help.calls()[1].data, 12u);
}

// Here F1 goes through the X server as a real key press to the window holding the input focus, so
// it must reach help through the main window's own hot-key handling rather than through pressF1;
// without the test input extension the test skips or fails.
TEST(ContextHelp, TheF1KeyIsAHotKeyOfTheTopLevelWindow) {
  GUI_APP(app, Screen::Depth24);
  RecordedHelp help;
  app->settings().writeStringEntry("SETTINGS", "HelpFile", "qv.hlp");
  HelpWindow w(app);
  w.top->helpContext = 3;
  // getDisplay returns an untyped pointer; the Xlib calls need it as a Display.
  Display* d = static_cast<Display*>(app->getDisplay());
  pump(app);
  // Events are pumped on both sides of the focus request so the mapping is processed before it and
  // the focus change before the key press.
  XSetInputFocus(d, static_cast<Window>(w.top->id()), RevertToParent, CurrentTime);
  pump(app);
  if (!testgui::pressKey(app, 0xFFBE /* F1 */)) GUI_SKIP_OR_FAIL("no test input extension");
  ASSERT_EQ(help.calls().size(), 1u);
  EXPECT_EQ(help.calls()[0].data, 3u);
}

// A window that answers context-menu requests.
class MenuProbe : public FXZWindow<FX::FXButton> {
 public:
  using FXZWindow<FX::FXButton>::FXZWindow;
  // Counts each context-menu command that reaches it and returns 1, so the sender sees the request
  // answered.
  long onCmdContextMenu(FX::FXObject*, FX::FXSelector, void*) override {
    ++asked;
    return 1;
  }
  int asked = 0;
};

// The main window routes the command by its sender: from the application it goes down the focus
// chain to the probe, from the main window itself it stays there, and a composite without a focus
// child returns 0.
TEST(ContextMenu, GoesDownTheFocusChainUnlessTheWindowAsksItself) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "menu", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* box = new Box(top.get());
  auto* probe = new MenuProbe(box, "menu");
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  probe->setFocus();
  const FX::FXSelector menu = FXSEL(FX::SEL_COMMAND, FXZWindowHooks::ID_CONTEXTMENU);
  // Sent with the application as sender and -1 as payload; the probe's count reaching 1 shows the
  // command got to the focus.
  EXPECT_EQ(top->handle(app, menu, data(-1)), 1);
  EXPECT_EQ(probe->asked, 1);
  // Sent by the window itself: its window menu, not the focus.
  EXPECT_EQ(top->handle(top.get(), menu, nullptr), 1);
  EXPECT_EQ(probe->asked, 1);
  // A composite without a focus child does not answer.
  probe->killFocus();
  EXPECT_EQ(box->handle(app, menu, nullptr), 0);
}

// The Menu key and Shift+F10 each reach the probe once, giving 2; F10 without Shift is left alone
// and the count stays 2.
TEST(ContextMenu, TheMenuKeyAsksTheFocusWhenNothingTakesIt) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "menu", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* box = new Box(top.get());
  auto* probe = new MenuProbe(box, "menu");
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  probe->setFocus();
  for (const FXuint key : {FXuint(FX::KEY_Menu), FXuint(FX::KEY_F10)}) {
    FX::FXEvent ev{};
    ev.type = FX::SEL_KEYPRESS;
    ev.code = static_cast<FXint>(key);
    // Shift goes only with F10; the Menu key is sent with no modifiers.
    ev.state = key == FX::KEY_F10 ? FX::SHIFTMASK : 0;
    // Sent with id 0 from the application to the main window, so the main window decides where the
    // key goes.
    top->handle(app, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
  }
  EXPECT_EQ(probe->asked, 2);
  FX::FXEvent plain{};
  plain.type = FX::SEL_KEYPRESS;
  plain.code = FX::KEY_F10;
  top->handle(app, FXSEL(FX::SEL_KEYPRESS, 0), &plain);
  EXPECT_EQ(probe->asked, 2);
}

// Two main windows and three dialogs: owner has one dialog shown and one never shown, stranger has
// one shown; every window is created before any is shown, and events are pumped once at the end.
struct Family {
  std::unique_ptr<FXZMainWindow> owner, stranger;
  std::unique_ptr<FXZDialog> shown, hidden, strangers;
  explicit Family(FX::FXApp* app) {
    owner = std::make_unique<FXZMainWindow>(app, "owner", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 150);
    stranger = std::make_unique<FXZMainWindow>(app, "stranger", nullptr, nullptr, FX::DECOR_ALL, 300, 0, 100, 100);
    shown = std::make_unique<FXZDialog>(owner.get(), "shown", FX::DECOR_ALL, 20, 20, 80, 60);
    hidden = std::make_unique<FXZDialog>(owner.get(), "hidden", FX::DECOR_ALL, 40, 40, 80, 60);
    strangers = std::make_unique<FXZDialog>(stranger.get(), "strangers", FX::DECOR_ALL, 320, 20, 60, 40);
    // The casts give the initializer list one element type, the common top-level base, so all five
    // can be created in one loop.
    for (FX::FXTopWindow* w :
         {static_cast<FX::FXTopWindow*>(owner.get()), static_cast<FX::FXTopWindow*>(stranger.get()),
          static_cast<FX::FXTopWindow*>(shown.get()), static_cast<FX::FXTopWindow*>(hidden.get()),
          static_cast<FX::FXTopWindow*>(strangers.get())})
      w->create();
    owner->show(FX::PLACEMENT_DEFAULT);
    stranger->show(FX::PLACEMENT_DEFAULT);
    shown->show(FX::PLACEMENT_DEFAULT);
    strangers->show(FX::PLACEMENT_DEFAULT);
    pump(app);
  }
};

// ID_SHELLSTATE with payload 0 hides each shown window of the owner and marks it FLAG_OWNEDHIDDEN;
// payload 1 shows only marked windows and clears the mark, and the stranger's dialog is never
// touched.
TEST(OwnedWindows, HideWithTheirOwnerAndComeBackWithIt) {
  GUI_APP(app, Screen::Depth24);
  Family f(app);
  const FX::FXSelector state = FXSEL(FX::SEL_COMMAND, FXZWindowHooks::ID_SHELLSTATE);
  f.owner->handle(f.owner.get(), state, data(0));
  EXPECT_FALSE(f.shown->shown());
  EXPECT_TRUE(f.shown->hasLookFlag(FXZWindowHooks::FLAG_OWNEDHIDDEN));
  // The never-shown dialog gets no mark, which is what keeps it hidden when the owner comes back.
  EXPECT_FALSE(f.hidden->hasLookFlag(FXZWindowHooks::FLAG_OWNEDHIDDEN));
  EXPECT_TRUE(f.strangers->shown());

  f.owner->handle(f.owner.get(), state, data(1));
  EXPECT_TRUE(f.shown->shown());
  EXPECT_FALSE(f.shown->hasLookFlag(FXZWindowHooks::FLAG_OWNEDHIDDEN));
  EXPECT_FALSE(f.hidden->shown());  // hidden before: stays hidden
  EXPECT_TRUE(f.strangers->shown());
}

// The window manager minimises a window by unmapping it while the program
// still counts it shown.
TEST(OwnedWindows, FollowTheOwnerBeingMinimisedAndRestored) {
  GUI_APP(app, Screen::Depth24);
  Family f(app);
  Display* d = static_cast<Display*>(app->getDisplay());
  // The unmap comes from the server side, not from hide(), so owner->shown() stays true while the
  // placement reads Minimized and the owned dialog is hidden; mapping again restores Normal and
  // brings back only the dialog that was shown.
  XUnmapWindow(d, static_cast<Window>(f.owner->id()));
  pump(app);
  EXPECT_TRUE(f.owner->shown());
  EXPECT_FALSE(f.shown->shown());
  FXZWindowPlacement p;
  f.owner->getPlacement(&p);
  EXPECT_EQ(p.state, FXZWindowPlacement::Minimized);

  XMapWindow(d, static_cast<Window>(f.owner->id()));
  pump(app);
  EXPECT_TRUE(f.shown->shown());
  EXPECT_FALSE(f.hidden->shown());
  f.owner->getPlacement(&p);
  EXPECT_EQ(p.state, FXZWindowPlacement::Normal);
}

// Counts the commands of a button.
class Clicks : public FX::FXObject {
 public:
  // Counts only command messages; every other message returns 0.
  long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) != FX::SEL_COMMAND) return 0;  // the button handles its own events
    ++count;
    return 1;
  }
  int count = 0;
};

// pushModal alone, with no loop, blocks the owner and makes the dialog the modal window; a real
// click on the owner's button is then dropped, and after popModal the owner takes input again,
// sits above the dialog, and the same click counts.
TEST(ModalDialogs, OwnerTakesNoInputWhileTheDialogIsModalAndIsRaisedAfter) {
  GUI_APP(app, Screen::Depth24);
  Clicks clicks;
  auto owner = std::make_unique<FXZMainWindow>(app, "owner", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 150);
  auto* button = new FX::FXButton(
      owner.get(), "press", nullptr, &clicks, 1,
      FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_FIX_X | FX::LAYOUT_FIX_Y | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT,
      10, 10, 80, 30);
  FXZDialog dialog(owner.get(), "modal", FX::DECOR_ALL, 100, 60, 120, 80);
  owner->create();
  dialog.create();
  owner->show(FX::PLACEMENT_DEFAULT);
  dialog.show(FX::PLACEMENT_DEFAULT);
  pump(app);

  app->pushModal(&dialog);
  EXPECT_TRUE(app->isInputBlocked(owner.get()));
  EXPECT_EQ(app->getModalWindow(), &dialog);
  if (!testgui::click(app, button, 20, 15)) {
    // The dialog is popped first because the test may end on the next line, and the application
    // would otherwise keep a modal window.
    app->popModal(&dialog);
    GUI_SKIP_OR_FAIL("no test input extension");
  }
  EXPECT_EQ(clicks.count, 0);

  app->popModal(&dialog);
  pump(app);
  EXPECT_FALSE(app->isInputBlocked(owner.get()));
  EXPECT_TRUE(testgui::isAbove(owner.get(), &dialog));
  testgui::click(app, button, 20, 15);
  EXPECT_EQ(clicks.count, 1);
}

// Ends a modal loop from inside it, noting what the application said then.
class ModalEnder : public FX::FXObject {
 public:
  // Keeps the application, the dialog to stop and the owner to check; on a timer it notes, from
  // inside the running loop, whether the owner is blocked and which window is modal, then ends the
  // loop with 7, which execute returns.
  ModalEnder(FXZApp* a, FX::FXWindow* w, FX::FXWindow* o) : app(a), dialog(w), owner(o) {}
  long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) != FX::SEL_TIMEOUT) return 0;
    ownerBlocked = app->isInputBlocked(owner);
    modalWindow = app->getModalWindow();
    app->stopModal(dialog, 7);
    return 1;
  }
  FXZApp* app;
  FX::FXWindow* dialog;
  FX::FXWindow* owner;
  bool ownerBlocked = false;
  FX::FXWindow* modalWindow = nullptr;
};

// Logs each modal-changed payload as an int before passing the message on, so the test sees the
// start and end notices in order.
class ModalProbe : public FXZDialog {
 public:
  using FXZDialog::FXZDialog;
  long onModalChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    told.push_back(static_cast<int>(reinterpret_cast<FXival>(ptr)));
    return FXZDialog::onModalChanged(sender, sel, ptr);
  }
  std::vector<int> told;
};

// The timer fires inside the dialog's own loop, so the ender's snapshot shows the loop's state:
// owner blocked, dialog modal; after execute returns 7, told must be {1, 0}, 1 at the start and 0
// at the end, and neither state remains.
TEST(ModalDialogs, RunningADialogTellsItWhenTheLoopStartsAndEnds) {
  GUI_APP(app, Screen::Depth24);
  auto owner = std::make_unique<FXZMainWindow>(app, "owner", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 150);
  owner->create();
  owner->show(FX::PLACEMENT_DEFAULT);
  ModalProbe dialog(owner.get(), "modal", FX::DECOR_ALL, 100, 60, 120, 80);
  ModalEnder ender(app, &dialog, owner.get());
  // Timer id 1 after 50 ms; the ender checks only the message type, so the id does not matter.
  app->addTimeout(&ender, 1, 50);
  EXPECT_EQ(dialog.execute(FX::PLACEMENT_OWNER), 7u);
  EXPECT_EQ(dialog.told, (std::vector<int>{1, 0}));
  EXPECT_TRUE(ender.ownerBlocked);
  EXPECT_EQ(ender.modalWindow, &dialog);
  EXPECT_FALSE(app->isInputBlocked(owner.get()));
  EXPECT_EQ(app->getModalWindow(), nullptr);
}

// Runs an action from a timer, inside whatever loop runs the events then.
class TimedAction : public FX::FXObject {
 public:
  // Keeps the action and runs it on each timeout message; other messages return 0.
  explicit TimedAction(std::function<void()> a) : action(std::move(a)) {}
  long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) != FX::SEL_TIMEOUT) return 0;
    action();
    return 1;
  }
  std::function<void()> action;
};

// A top-level window that counts the close requests it gets and stays.
template <class Window>
class Closing : public Window {
 public:
  using Window::Window;
  // Only the exact close message (SEL_CLOSE, id 0) is caught: it is counted and returns 1 without
  // reaching the base, so the window never closes; every other message goes on to the base.
  long handle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    if (sel != FXSEL(FX::SEL_CLOSE, 0)) return Window::handle(sender, sel, ptr);
    ++closes;
    return 1;
  }
  int closes = 0;
};

// The toolkit hands a close request to any window while no modal loop
// runs: a window kept from input by a modal window without a loop of its
// own would go from under the work that runs.  The request of the window
// the modal window belongs to goes to that modal window instead; any other
// window's (another main window, a dialog of the same owner) waits and
// reaches no window.  Under a modal loop every one is refused.
TEST(ModalDialogs, ACloseRequestOfAWindowKeptFromInputGoesToTheModalWindowWithoutALoop) {
  GUI_APP(app, Screen::Depth24);
  auto owner = std::make_unique<Closing<FXZMainWindow>>(app, "owner", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 150);
  auto other =
      std::make_unique<Closing<FXZMainWindow>>(app, "other", nullptr, nullptr, FX::DECOR_ALL, 220, 0, 200, 150);
  Closing<FXZDialog> busy(owner.get(), "busy", FX::DECOR_ALL, 100, 60, 120, 80);
  Closing<FXZDialog> beside(owner.get(), "beside", FX::DECOR_ALL, 100, 160, 120, 80);
  owner->create();
  other->create();
  busy.create();
  beside.create();
  owner->show(FX::PLACEMENT_DEFAULT);
  other->show(FX::PLACEMENT_DEFAULT);
  busy.show(FX::PLACEMENT_DEFAULT);
  beside.show(FX::PLACEMENT_DEFAULT);
  pump(app);

  // pushModal without a loop blocks the owner, while other and beside are blocked by hand, so
  // three kinds of blocked window are covered: the modal window's owner, another main window and a
  // sibling dialog.
  app->pushModal(&busy);
  ASSERT_TRUE(app->isInputBlocked(owner.get()));
  app->setInputBlocked(other.get(), true);
  app->setInputBlocked(&beside, true);
  testgui::requestClose(other.get());
  testgui::requestClose(&beside);
  pump(app);
  EXPECT_EQ(other->closes, 0);
  EXPECT_EQ(beside.closes, 0);
  EXPECT_EQ(busy.closes, 0) << "another window's close is not the work's";
  // Only the owner's request is redirected: busy's count rises to 1 while the owner's stays 0.
  testgui::requestClose(owner.get());
  pump(app);
  EXPECT_EQ(owner->closes, 0);
  EXPECT_EQ(busy.closes, 1);
  app->popModal(&busy);
  app->setInputBlocked(other.get(), false);
  app->setInputBlocked(&beside, false);
  busy.hide();
  // Taking input again, they take their close boxes again.
  testgui::requestClose(other.get());
  testgui::requestClose(&beside);
  pump(app);
  EXPECT_EQ(other->closes, 1);
  EXPECT_EQ(beside.closes, 1);
  beside.hide();

  Closing<FXZDialog> dialog(owner.get(), "modal", FX::DECOR_ALL, 100, 60, 120, 80);
  // Starts at -1 so a timer that never fired fails the check instead of passing as 0.
  int closesInLoop = -1;
  TimedAction close([&] {
    testgui::requestClose(owner.get());
    pump(app);
    // The sum is 0 only if the request reached neither the owner nor the modal dialog.
    closesInLoop = owner->closes + dialog.closes;
    app->stopModal(&dialog, 7);
  });
  app->addTimeout(&close, 1, 20);
  EXPECT_EQ(dialog.execute(FX::PLACEMENT_OWNER), 7u);
  EXPECT_EQ(closesInLoop, 0);

  // Taking input again, the window takes its close box again.
  testgui::requestClose(owner.get());
  pump(app);
  EXPECT_EQ(owner->closes, 1);
}

// Runs an action as a chore of the idle work, and asks for no update pass
// after it.
class ChoreAction : public FX::FXObject {
 public:
  // Runs the action only on a chore message; every message returns 0.
  explicit ChoreAction(std::function<void()> a) : action(std::move(a)) {}
  long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) == FX::SEL_CHORE) action();
    return 0;
  }
  std::function<void()> action;
};

// Idle work that asks the server something (the clipboard's owner, as the
// Paste command's update does) reads the events that came meanwhile into
// Xlib's queue; the loop that then waits on the server's connection takes
// them at once instead of waiting for the next event (here a timer twenty
// seconds away).
TEST(EventLoop, AnEventQueuedByTheIdleWorksRoundTripEndsTheWait) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<Closing<FXZMainWindow>>(app, "waiting", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 150);
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  pump(app);
  Display* display = static_cast<Display*>(app->getDisplay());
  // A second connection to the same display sends the close request, so it arrives from outside
  // while the application's own connection is busy with the chore.
  Display* other = XOpenDisplay(DisplayString(display));
  ASSERT_NE(other, nullptr);
  // The update pass is over, so the chore is the loop's last idle work.
  for (int i = 0; i < 1000; ++i) app->runOneEvent(false);

  bool queued = false;
  ChoreAction ask([&] {
    testgui::closeWindow(other, top->id());
    // XSync makes sure the server has the request; XGetSelectionOwner on the application's
    // connection is then a round trip that reads waiting events into Xlib's queue, and XQLength
    // shows the close request landed there.
    XSync(other, False);
    XGetSelectionOwner(display, XA_PRIMARY);
    queued = XQLength(display) > 0;
  });
  bool waitedTooLong = false;
  TimedAction limit([&] { waitedTooLong = true; });
  // A 20-second timer bounds the wait; a loop that woke only on the socket would end only when
  // this fires and sets waitedTooLong.
  app->addTimeout(&limit, 1, 20000);
  app->addChore(&ask, 1);
  while (top->closes == 0 && !waitedTooLong) app->runOneEvent(true);
  // limit is a local, so its timer is removed before the test ends and cannot fire afterwards.
  app->removeTimeout(&limit, 1);
  EXPECT_TRUE(queued) << "the round trip read the close request";
  EXPECT_EQ(top->closes, 1);
  EXPECT_FALSE(waitedTooLong);
  XCloseDisplay(other);
}

// A stock dialog of the toolkit (a file chooser) runs its own loop, which
// this application does not start: opened from one of ours, it is the
// innermost modal window, and a window pushed inside it is innermost again.
TEST(ModalDialogs, AStockDialogsLoopInsideOursIsTheInnermost) {
  GUI_APP(app, Screen::Depth24);
  auto owner = std::make_unique<FXZMainWindow>(app, "owner", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 150);
  owner->create();
  owner->show(FX::PLACEMENT_DEFAULT);
  FXZDialog ours(owner.get(), "ours", FX::DECOR_ALL, 100, 60, 120, 80);
  FX::FXDialogBox stock(&ours, "stock", FX::DECOR_ALL, 120, 80, 120, 80);
  FXZDialog pushed(owner.get(), "pushed", FX::DECOR_ALL, 140, 100, 120, 80);
  FX::FXWindow* inStock = nullptr;
  FX::FXWindow* pushedInStock = nullptr;
  FX::FXWindow* afterStock = nullptr;
  // Runs inside the stock dialog's loop: the stock dialog must be innermost, then a window pushed
  // there is innermost; popping it and stopping the stock loop returns control to outer.
  TimedAction inner([&] {
    inStock = app->getModalWindow();
    app->pushModal(&pushed);
    pushedInStock = app->getModalWindow();
    app->popModal(&pushed);
    app->stopModal(&stock, 1);
  });
  // Runs inside our dialog's loop: it schedules inner, then runs the stock loop, which returns
  // only once inner stops it; our dialog must then be innermost again before its loop is stopped
  // with 7.
  TimedAction outer([&] {
    app->addTimeout(&inner, 1, 20);
    stock.execute(FX::PLACEMENT_OWNER);
    afterStock = app->getModalWindow();
    app->stopModal(&ours, 7);
  });
  app->addTimeout(&outer, 1, 20);
  EXPECT_EQ(ours.execute(FX::PLACEMENT_OWNER), 7u);
  EXPECT_EQ(inStock, &stock);
  EXPECT_EQ(pushedInStock, &pushed);
  EXPECT_EQ(afterStock, &ours);
  EXPECT_EQ(app->getModalWindow(), nullptr);
}

// Hiding outer marks each shown window below it with FLAG_PARENTHIDDEN, two levels deep; a window
// already hidden by itself stays unmarked, and showing outer clears the marks.
TEST(ParentVisibility, HidingACompositeMarksEveryShownWindowBelowIt) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "parents", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* outer = new Box(top.get());
  auto* inner = new Box(outer);
  auto* leaf = new Button(inner, "leaf");
  auto* hiddenLeaf = new Button(inner, "hidden");
  hiddenLeaf->hide();
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  outer->hide();
  EXPECT_TRUE(inner->hasLookFlag(FXZWindowHooks::FLAG_PARENTHIDDEN));
  EXPECT_TRUE(leaf->hasLookFlag(FXZWindowHooks::FLAG_PARENTHIDDEN));
  EXPECT_FALSE(hiddenLeaf->hasLookFlag(FXZWindowHooks::FLAG_PARENTHIDDEN));
  outer->show();
  EXPECT_FALSE(inner->hasLookFlag(FXZWindowHooks::FLAG_PARENTHIDDEN));
  EXPECT_FALSE(leaf->hasLookFlag(FXZWindowHooks::FLAG_PARENTHIDDEN));
}

// A view that is told about document changes instead of asking its target.
template <class Base>
class View : public Base {
 public:
  // Forwards every constructor argument to the base window and sets FLAG_NOUPDATE, under which the
  // tests expect no SEL_UPDATE to reach the target.
  template <class... Args>
  explicit View(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->setLookFlags(FXZWindowHooks::FLAG_NOUPDATE);
  }
  // Logs each set of bits before the base applies them, so the tests can count applications and
  // see their bits.
  void applyPendingChanges(FXuint bits) override {
    applied.push_back(bits);
    Base::applyPendingChanges(bits);
  }
  std::vector<FXuint> applied;
};

class UpdateCounter : public FX::FXObject {
 public:
  // Counts update requests and returns 0, so the sender sees them unanswered.
  long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) == FX::SEL_UPDATE) ++asked;
    return 0;
  }
  int asked = 0;
};

// Sends one document notice to a view, with a null sender and the bits as payload.
void notify(FX::FXWindow* view, FXuint bits) {
  view->handle(nullptr, FXSEL(FX::SEL_CHANGED, FXZWindowHooks::ID_DOCUMENT_NOTIFY), data(bits));
}

// Bits 1, 4 and 1 merge by OR into 5, the repeated 1 adding nothing; two refreshes then apply 5
// once, clear the pending bits, and never ask the target for an update.
TEST(DeferredChanges, AreMergedAndAppliedOncePerUpdate) {
  GUI_APP(app, Screen::Depth24);
  UpdateCounter target;
  auto top = std::make_unique<FXZMainWindow>(app, "views", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* view = new View<Button>(top.get(), "view", nullptr, &target, 1);
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  pump(app);
  notify(view, 1);
  notify(view, 4);
  notify(view, 1);
  EXPECT_EQ(view->pendingChanges, 5u);
  app->forceRefresh();
  app->forceRefresh();
  EXPECT_EQ(view->applied, (std::vector<FXuint>{5}));
  EXPECT_EQ(view->pendingChanges, 0u);
  EXPECT_EQ(target.asked, 0);
}

// A view hidden by itself or through its box keeps its bits through a refresh and applies them at
// the first refresh after it shows again; bits 2 and 8 come in separate rounds, so applied grows
// one entry at a time.
TEST(DeferredChanges, WaitWhileTheViewOrAParentIsHidden) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "views", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* box = new Box(top.get());
  auto* view = new View<Button>(box, "view");
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  pump(app);

  view->hide();
  notify(view, 2);
  app->forceRefresh();
  EXPECT_TRUE(view->applied.empty());
  view->show();
  app->forceRefresh();
  EXPECT_EQ(view->applied, (std::vector<FXuint>{2}));

  box->hide();
  notify(view, 8);
  app->forceRefresh();
  EXPECT_EQ(view->applied.size(), 1u);
  box->show();
  app->forceRefresh();
  EXPECT_EQ(view->applied, (std::vector<FXuint>{2, 8}));
}

// Worked through: the child held 1 and the box 3; 1 with the bits of 3 removed is 0, so after
// applying the box's 3 the child has nothing of its own left.
TEST(DeferredChanges, ACompositeHandsItsBitsToItsChildren) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "views", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  auto* box = new View<Box>(top.get());
  auto* child = new View<Button>(box, "child");
  top->create();
  top->show(FX::PLACEMENT_DEFAULT);
  pump(app);
  notify(child, 1);
  notify(box, 3);
  app->forceRefresh();
  ASSERT_EQ(box->applied, (std::vector<FXuint>{3}));
  // The child got the composite's bits and lost those of its own that they cover.
  ASSERT_FALSE(child->applied.empty());
  EXPECT_EQ(child->applied[0], 3u);
  EXPECT_EQ(child->pendingChanges, 0u);
}

// Right after create, without being shown, the window's normal hints must already carry a minimum
// size of at least 50 × 20.
TEST(TopLevelWindows, AskTheWindowManagerForTheirMinimumSize) {
  GUI_APP(app, Screen::Depth24);
  auto top = std::make_unique<FXZMainWindow>(app, "small", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 200, 100);
  top->create();
  Display* d = static_cast<Display*>(app->getDisplay());
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, static_cast<Window>(top->id()), &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_GE(hints.min_width, 50);
  EXPECT_GE(hints.min_height, 20);
}

// Each getter must return the same object on every call, so the ICU line break iterator and
// collator are made once per application.
TEST(Application, MakesItsLineBreakIteratorAndCollatorOnce) {
  GUI_APP(app, Screen::Depth24);
  icu::BreakIterator* breaks = app->getLineBreakIterator();
  icu::Collator* collator = app->getCollator();
  EXPECT_NE(breaks, nullptr);
  EXPECT_NE(collator, nullptr);
  EXPECT_EQ(app->getLineBreakIterator(), breaks);
  EXPECT_EQ(app->getCollator(), collator);
}

// Depths up to 8 must give a plain painter and 9 and above a skin painter, and fxSkinnedLook must
// follow each new painter's choice.
TEST(Application, ChoosesThePainterByColourDepth) {
  GUI_APP(app, Screen::Depth24);
  struct Case {
    FXint depth;
    bool skinned;
  };
  for (const Case& c : {Case{1, false}, Case{4, false}, Case{8, false}, Case{9, true}, Case{15, true}, Case{16, true},
                        Case{24, true}, Case{32, true}}) {
    std::unique_ptr<FXZPainter> p(app->createPainter(nullptr, nullptr, c.depth));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic_cast<FXZSkinPainter*>(p.get()) != nullptr, c.skinned) << c.depth;
    EXPECT_EQ(fxSkinnedLook(), c.skinned) << c.depth;
  }
  // The loop leaves the look set for depth 32, so one more painter at the application's own look
  // depth is made and deleted to match that depth again.
  delete app->createPainter(nullptr, nullptr, app->getLookDepth());
}

// Four straight-alpha pixels go through a PNG in memory and back through createImage; after create
// the image must still hold its pixels, now premultiplied, so the fully transparent blue pixel
// loses its colour.
TEST(Application, MakesAlphaImagesWithKeptPremultipliedPixels) {
  GUI_APP(app, Screen::Depth24);
  const FXColor straight[4] = {FXRGBA(255, 0, 0, 128), FXRGBA(0, 255, 0, 255), FXRGBA(0, 0, 255, 0),
                               FXRGBA(200, 100, 50, 64)};
  FX::FXMemoryStream out;
  out.open(FX::FXStreamSave, nullptr);
  ASSERT_TRUE(FX::fxsavePNG(out, straight, 2, 2));
  FXuchar* png = nullptr;
  FXuval size = 0;
  // takeBuffer moves the encoded bytes out to png, so closing the stream leaves them for FXFREE at
  // the end.
  out.takeBuffer(png, size);
  out.close();

  std::unique_ptr<FX::FXImage> image(app->createImage(png, IMAGE_ALPHA, false));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getWidth(), 2);
  image->create();
  ASSERT_NE(image->getData(), nullptr);  // kept for blending
  FXColor expected[4];
  std::copy(std::begin(straight), std::end(straight), expected);
  fxPremultiplyAlpha(expected, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image->getData()[i], expected[i]) << i;
  // The image goes back through the application, and a null image must be accepted too.
  app->releaseImage(image.release());
  app->releaseImage(nullptr);
  FXFREE(&png);
}

}  // namespace
