// The message box on a real X server: its buttons, its width, the answers
// of pressed buttons (also for a request from another thread), the
// "do not show again" answers kept in the settings, and what it shows on
// the screen at both depths.
#include "../support/text.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/message_icons.h"
#include "platform/files/fs_posix_directory.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXZApp.h"
#include "platform/resources/message_catalog.h"
#include "platform/resources/resource_store.h"
#include "platform/support/gui_harness.h"
#include "platform/support/idle_cpu.h"
#include "platform/textview/FXZTextView.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using testgui::Screen;

// The catalog the build made, for the box's labels and titles.
fs_reader* openBuiltCatalog(const char* name) {
  // Only the catalog name "qv.msg" is served; any other name gets nullptr. The build's catalog
  // path is given in UTF-8 and converted for the file system.
  if (std::strcmp(name, "qv.msg") != 0) return nullptr;
  return fs_root()->open_path(FXString(icu::UnicodeString::fromUTF8(QV_BUILT_CATALOG)));
}

// The opener must be installed before initMessageCatalog runs, so that the catalog is read from
// the built file rather than through an earlier opener.
void useBuiltCatalog() {
  resourceOpener = &openBuiltCatalog;
  initMessageCatalog();
}

// Used as a statement at the head of a test: it opens the application on a 24-bit screen and then
// loads the built catalog, so the box's labels and titles come from it.
#define MESSAGE_BOX_APP(appVar)     \
  GUI_APP(appVar, Screen::Depth24); \
  useBuiltCatalog()

// Buttons are matched by their selector, which the box sets to commandOf(flag). Returns nullptr
// when the box placed no button for that flag.
FX::FXButton* buttonFor(FXZMessageBox* box, FXuint flag) {
  for (FX::FXButton* b : box->getButtons())
    if (b->getSelector() == FXZMessageBox::commandOf(flag)) return b;
  return nullptr;
}

// Plays the user: waits for a message box to run modally, then does what
// it was told with it.
class BoxUser : public FX::FXObject {
  FXDECLARE(BoxUser)
 public:
  enum { ID_LOOK = 1 };
  using Action = std::function<void(FXZMessageBox*)>;

  BoxUser() = default;
  // The default constructor leaves app null, so its destructor removes no timeout. This
  // constructor schedules the first look 10 ms after construction, before the test starts the
  // modal box.
  BoxUser(FX::FXApp* app, Action action) : app(app), action(std::move(action)) { app->addTimeout(this, ID_LOOK, 10); }
  ~BoxUser() override {
    // Removes a pending look, so that no timeout reaches this object after it is destroyed. This
    // matters when a test ends without the user ever finding a box.
    if (app) app->removeTimeout(this, ID_LOOK);
  }

  long onLook(FX::FXObject*, FX::FXSelector, void*) {
    // dynamic_cast gives null both when no window is modal and when the modal window is not a
    // message box; both cases count as one more try.
    auto* box = dynamic_cast<FXZMessageBox*>(FXZApp::of(app)->getModalWindow());
    if (!box || !box->shown()) {
      // Give up after some seconds rather than hang the test.
      if (++tries < 500)
        app->addTimeout(this, ID_LOOK, 10);
      else if (box)
        box->handle(this, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
      return 1;
    }
    // The width is read before the action runs, because the action may close the box. No new
    // timeout is added here, so each user acts on one box only and boxesSeen is never more than 1.
    ++boxesSeen;
    width = box->getWidth();
    action(box);
    return 1;
  }

  FX::FXApp* app = nullptr;
  Action action;
  int tries = 0;
  int boxesSeen = 0;
  FXint width = 0;
};

// Routes the SEL_TIMEOUT of ID_LOOK to onLook.
FXDEFMAP(BoxUser) BoxUserMap[] = {
    FXMAPFUNC(FX::SEL_TIMEOUT, BoxUser::ID_LOOK, BoxUser::onLook),
};
FXIMPLEMENT(BoxUser, FX::FXObject, BoxUserMap, ARRAYNUMBER(BoxUserMap))

// Presses the button of `flag` as a click does: the button's command to
// its target.
BoxUser::Action press(FXuint flag) {
  // The button's target gets the same SEL_COMMAND that a click would send, without any mouse
  // events. The ASSERT ends only this lambda, leaving the box open, and BoxUser makes no further
  // try.
  return [flag](FXZMessageBox* box) {
    FX::FXButton* b = buttonFor(box, flag);
    ASSERT_NE(b, nullptr) << "no button " << flag;
    b->getTarget()->handle(b, FXSEL(FX::SEL_COMMAND, b->getSelector()), nullptr);
  };
}

BoxUser::Action closeBox() {
  // Sends ID_CANCEL to the box itself. Every close in these tests is expected to answer
  // MSGBOX_CANCEL.
  return [](FXZMessageBox* box) { box->handle(box, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr); };
}

// ---------------------------------------------------------------------------
// Buttons

struct PlanCase {
  const char* name;
  FXint type;
  FXuint flags;
  const char16_t* labels;
  std::vector<FXuint> buttons;     // flags, left to right
  std::vector<std::string> texts;  // their labels
  // The index is into the placed buttons, counted from the left; -1 means no button may be
  // initial.
  int defaultButton;               // index, -1: none
};

class MessageBoxPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(MessageBoxPlan, PlacesTheButtonsOfTheFlags) {
  MESSAGE_BOX_APP(app);
  const PlanCase& c = GetParam();
  // The box is only constructed, never run, so the buttons are checked without a modal loop and
  // with no user.
  FXZMessageBox* box = FXZMessageBox::create(app->getRootWindow(), c.type, FXString(u"Text"), FXString(), c.flags,
                                             FXString(c.labels), FXString());
  const auto& buttons = box->getButtons();
  ASSERT_EQ(buttons.size(), c.buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->getSelector(), FXZMessageBox::commandOf(c.buttons[i])) << i;
    // The toolkit keeps the label without its hot-key mark.
    EXPECT_EQ(buttons[i]->getText(), FX::stripHotKey(c.texts[i].c_str())) << i;
    EXPECT_EQ(buttons[i]->getParent(), box->getButtonRow());
    // Exactly one button, the one at defaultButton, may be initial; every other one must not be.
    EXPECT_EQ(buttons[i]->isInitial(), static_cast<int>(i) == c.defaultButton) << i;
  }
  // The "do not show again" check exists for the WARNING_DONTSHOW type and for no other type.
  EXPECT_EQ(box->getDontShowCheck() != nullptr, c.type == MSGBOX_TYPE_WARNING_DONTSHOW);
  delete box;
}

// The order of the buttons is the box's own, whatever the flags: for example, a custom button
// follows OK. CUSTOM1 and CUSTOM3 take the first and third tab-separated labels and skip the
// second. A default position past the last button, such as 3 with a single OK, leaves none
// initial. A position given without button flags applies to the buttons the type brings. Type 9 is
// none of the named types, so without flags it gets no button at all.
const PlanCase planCases[] = {
    {"ErrorGivesOk", MSGBOX_TYPE_ERROR, 0, u"", {MSGBOX_OK}, {"O&K"}, 0},
    {"ConfirmationGivesYesAndNo", MSGBOX_TYPE_CONFIRMATION, 0, u"", {MSGBOX_YES, MSGBOX_NO}, {"&Yes", "&No"}, 0},
    {"WarningWithCheck", MSGBOX_TYPE_WARNING_DONTSHOW, 0, u"", {MSGBOX_OK}, {"O&K"}, 0},
    {"RetryIgnoreIgnoreAllCancel",
     MSGBOX_TYPE_ERROR,
     0x1C2,
     u"",
     {MSGBOX_RETRY, MSGBOX_IGNORE, MSGBOX_IGNORE_ALL, MSGBOX_CANCEL},
     {"&Retry", "&Ignore", "Ignore &all", "&Cancel"},
     0},
    {"EveryStandardButtonInOrder",
     MSGBOX_TYPE_INFORMATION,
     0x1FF,
     u"",
     {MSGBOX_OK, MSGBOX_YES, MSGBOX_QUIT, MSGBOX_REBOOT, MSGBOX_RETRY, MSGBOX_IGNORE, MSGBOX_IGNORE_ALL, MSGBOX_NO,
      MSGBOX_CANCEL},
     {"O&K", "&Yes", "&Quit", "Re&boot", "&Retry", "&Ignore", "Ignore &all", "&No", "&Cancel"},
     0},
    {"ThirdPlacedIsTheDefault",
     MSGBOX_TYPE_CONFIRMATION,
     MSGBOX_YES | MSGBOX_NO | MSGBOX_CANCEL | msgboxDefaultButton(2),
     u"",
     {MSGBOX_YES, MSGBOX_NO, MSGBOX_CANCEL},
     {"&Yes", "&No", "&Cancel"},
     2},
    {"DefaultBeyondTheLastButtonIsNone",
     MSGBOX_TYPE_ERROR,
     MSGBOX_OK | msgboxDefaultButton(3),
     u"",
     {MSGBOX_OK},
     {"O&K"},
     -1},
    {"DefaultPositionWithTheTypesButtons",
     MSGBOX_TYPE_CONFIRMATION,
     msgboxDefaultButton(1),
     u"",
     {MSGBOX_YES, MSGBOX_NO},
     {"&Yes", "&No"},
     1},
    {"CustomButtonsTakeTheirFields",
     9,
     MSGBOX_CUSTOM1 | MSGBOX_CUSTOM3 | MSGBOX_OK,
     u"First\tSecond\tThird",
     {MSGBOX_OK, MSGBOX_CUSTOM1, MSGBOX_CUSTOM3},
     {"O&K", "First", "Third"},
     0},
    {"OtherTypeWithoutFlagsHasNoButton", 9, 0, u"", {}, {}, -1},
};

// Each case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxPlan, ::testing::ValuesIn(planCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBox, TypesGiveTheirTitlesAndIcons) {
  MESSAGE_BOX_APP(app);
  struct {
    FXint type;
    const char* title;
    bool icon;
  } const types[] = {{MSGBOX_TYPE_ERROR, "Error", true},
                     {MSGBOX_TYPE_INFORMATION, "Information", true},
                     {MSGBOX_TYPE_CONFIRMATION, "Confirmation", true},
                     {MSGBOX_TYPE_WARNING, "Warning!", true},
                     {MSGBOX_TYPE_WARNING_DONTSHOW, "Warning!", true},
                     {5, "", false}};
  // Set by the WARNING row, which must come before the WARNING_DONTSHOW row so that the comparison
  // below sees it.
  FX::FXIcon* warningIcon = nullptr;
  for (const auto& t : types) {
    FXZMessageBox* box =
        FXZMessageBox::create(app->getRootWindow(), t.type, FXString(u"x"), FXString(), 0, FXString(), FXString());
    EXPECT_STREQ(box->getTitle().text(), t.title) << t.type;
    EXPECT_EQ(box->getIconLabel()->getIcon() != nullptr, t.icon) << t.type;
    if (t.type == MSGBOX_TYPE_WARNING) warningIcon = box->getIconLabel()->getIcon();
    // One icon per application.
    if (t.type == MSGBOX_TYPE_WARNING_DONTSHOW) {
      EXPECT_EQ(box->getIconLabel()->getIcon(), warningIcon);
    }
    delete box;
  }
  // A title passed in replaces the title the type would give.
  FXZMessageBox* titled = FXZMessageBox::create(app->getRootWindow(), MSGBOX_TYPE_ERROR, FXString(u"x"),
                                                FXString(u"Disk"), 0, FXString(), FXString());
  EXPECT_STREQ(titled->getTitle().text(), "Disk");
  delete titled;
}

TEST(MessageBox, RejectedMarkupIsShownAsPlainText) {
  MESSAGE_BOX_APP(app);
  FXZMessageBox* box =
      FXZMessageBox::create(app->getRootWindow(), MSGBOX_TYPE_ERROR, FXString(u"Cannot open <b>disk</b> \"a<b\""),
                            FXString(), 0, FXString(), FXString());
  FXString shown = box->getTextView()->getText();
  // Strips any U+2060 characters from the view's text, so that only the visible characters are
  // compared with the input.
  shown.findAndReplace(FXString(char16_t(0x2060)), FXString());
  EXPECT_EQ(u8(shown), "Cannot open <b>disk</b> \"a<b\"");
  // A single style run means that none of the markup became bold or any other style.
  EXPECT_EQ(box->getTextView()->getStyles().size(), 1u);
  delete box;
}

// ---------------------------------------------------------------------------
// Width

std::u16string longText() {
  // Sixty copies of "word " make 300 characters with a trailing space, far more than one line at
  // the width limit.
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"word ";
  return text;
}

TEST(MessageBoxWidth, ShortTextGivesANarrowBox) {
  MESSAGE_BOX_APP(app);
  FXZMessageBox* box = FXZMessageBox::create(app->getRootWindow(), MSGBOX_TYPE_INFORMATION, FXString(u"Done."),
                                             FXString(), 0, FXString(), FXString());
  // A single short word needs far less than the limit, so the box does not pad itself out to it.
  EXPECT_LT(box->getDefaultWidth(), 300);
  delete box;
}

TEST(MessageBoxWidth, LongTextWrapsAtTheLimitAndShowsAllOfIt) {
  MESSAGE_BOX_APP(app);
  FXZMessageBox* box = FXZMessageBox::create(app->getRootWindow(), MSGBOX_TYPE_INFORMATION,
                                             FXString(longText().c_str()), FXString(), 0, FXString(), FXString());
  EXPECT_EQ(box->getDefaultWidth(), messageBoxWidthLimit);
  // The text wraps only after the window exists and has been laid out at its default size. Before
  // that, the line count would not reflect the width limit.
  box->create();
  box->resize(box->getDefaultWidth(), box->getDefaultHeight());
  box->layout();
  FXZTextView* view = box->getTextView();
  EXPECT_GT(view->getLineCount(), 2);
  // For example, 4 lines of a 15-pixel font need 4 × 15 + 8 = 68 pixels, so the view must be at
  // least that tall for all of the text to show.
  const FXint needed = view->getLineCount() * view->getNormalFont()->getFontHeight() + 8;
  EXPECT_GE(view->getHeight(), needed);
  delete box;
}

TEST(MessageBoxWidth, ButtonsThatNeedMoreWidenTheBox) {
  MESSAGE_BOX_APP(app);
  const FXString labels(
      u"A rather long first label\tA rather long second label\tA rather long third label\t"
      u"A rather long fourth label");
  FXZMessageBox* box =
      FXZMessageBox::create(app->getRootWindow(), 9, FXString(longText().c_str()), FXString(),
                            MSGBOX_CUSTOM1 | MSGBOX_CUSTOM2 | MSGBOX_CUSTOM3 | MSGBOX_CUSTOM4, labels, FXString());
  const FXint w = box->getDefaultWidth();
  EXPECT_GT(w, messageBoxWidthLimit);
  // The box's width then comes from the button row alone, plus the box's own side padding, and no
  // longer from the text limit.
  EXPECT_EQ(w, box->getButtonRow()->getDefaultWidth() + box->getPadLeft() + box->getPadRight());
  // All buttons are as wide as the widest.
  for (FX::FXButton* b : box->getButtons()) EXPECT_EQ(b->getWidth(), box->getButtons()[0]->getWidth());
  // The common width is at least the minimum, whatever the labels.
  EXPECT_GE(box->getButtons()[0]->getWidth(), messageBoxButtonMinWidth);
  delete box;
}

// ---------------------------------------------------------------------------
// Answers

enum class Close { No, CancelCommand, CloseBox, EscapeKey };

// The Escape event sets only the key code. Close::No does nothing here, since the test presses a
// button instead in that case.
BoxUser::Action closeBy(Close how) {
  return [how](FXZMessageBox* box) {
    FX::FXEvent escape{};
    escape.code = FX::KEY_Escape;
    switch (how) {
      case Close::CancelCommand: box->handle(box, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr); break;
      case Close::CloseBox: box->handle(box, FXSEL(FX::SEL_CLOSE, 0), nullptr); break;
      case Close::EscapeKey: box->handle(box, FXSEL(FX::SEL_KEYPRESS, 0), &escape); break;
      case Close::No: break;
    }
  };
}

struct AnswerCase {
  const char* name;
  FXint type;
  FXuint flags;
  // When close is not No, the case's pressed value is not used, and the expected answer is
  // MSGBOX_CANCEL.
  Close close;  // close the box instead of pressing
  FXuint pressed;
};

class MessageBoxAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MessageBoxAnswer, IsThePressedButtonsFlag) {
  MESSAGE_BOX_APP(app);
  const AnswerCase& c = GetParam();
  // The user is set up before showMessageBox, whose modal loop then runs the user's timeouts.
  BoxUser user(app, c.close != Close::No ? closeBy(c.close) : press(c.pressed));
  const FXuint answer =
      showMessageBox(app->getRootWindow(), c.type, FXString(u"Go on?"), FXString(), c.flags, FXString(u"Later"));
  EXPECT_EQ(user.boxesSeen, 1);
  // Any way of closing answers MSGBOX_CANCEL, even for boxes that have no Cancel button or no
  // button at all.
  EXPECT_EQ(answer, c.close != Close::No ? MSGBOX_CANCEL : c.pressed);
}

const AnswerCase answerCases[] = {
    {"Yes", MSGBOX_TYPE_CONFIRMATION, 0, Close::No, MSGBOX_YES},
    {"No", MSGBOX_TYPE_CONFIRMATION, 0, Close::No, MSGBOX_NO},
    {"IgnoreAll", MSGBOX_TYPE_ERROR, 0x1C2, Close::No, MSGBOX_IGNORE_ALL},
    {"Custom", MSGBOX_TYPE_INFORMATION, MSGBOX_OK | MSGBOX_CUSTOM1, Close::No, MSGBOX_CUSTOM1},
    {"CloseBoxWithoutCancelButton", MSGBOX_TYPE_ERROR, 0, Close::CloseBox, 0},
    {"EscapeWithoutCancelButton", MSGBOX_TYPE_INFORMATION, 0, Close::EscapeKey, 0},
    {"ClosedWithoutAnyButton", 7, 0, Close::CancelCommand, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxAnswer, ::testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxAnswer, LongTextBoxIsShownAtTheLimit) {
  MESSAGE_BOX_APP(app);
  BoxUser user(app, press(MSGBOX_OK));
  showMessageBox(app->getRootWindow(), MSGBOX_TYPE_INFORMATION, FXString(longText().c_str()));
  // The width is read when the box is first seen shown, so it is the width the running box really
  // has.
  EXPECT_EQ(user.width, messageBoxWidthLimit);
}

// A runner of the kind the application installs: the worker hands the call
// to the GUI thread through a signal and waits for its end.
class SignalRunner : public FX::FXObject {
  FXDECLARE(SignalRunner)
 public:
  enum { ID_CALL = 1 };
  SignalRunner() = default;
  // Installs run as the box's GUI runner and keeps the one it replaces. Only one runner can be
  // live at a time, because run finds it through the static current.
  explicit SignalRunner(FX::FXApp* app) : signal(std::make_unique<FX::FXGUISignal>(app, this, ID_CALL)) {
    current = this;
    saved = messagebox_gui_runner;
    messagebox_gui_runner = &run;
  }
  ~SignalRunner() override {
    // Restores the runner that was there before, so later tests see the default runner again.
    messagebox_gui_runner = saved;
    current = nullptr;
  }

  // Runs on the worker. It stores the call, resets done and signals the GUI thread, all under the
  // lock. wait releases the lock while blocked and returns only when onCall has set done, so
  // result holds that call's value.
  static FXint run(FXint (*function)(void*), void* argument) {
    SignalRunner* self = current;
    std::unique_lock<std::mutex> hold(self->lock);
    ++self->calls;
    self->function = function;
    self->argument = argument;
    self->done = false;
    self->signal->signal();
    self->finished.wait(hold, [self] { return self->done; });
    return self->result;
  }

  long onCall(FX::FXObject*, FX::FXSelector, void*) {
    FXint (*f)(void*);
    void* a;
    {
      std::lock_guard<std::mutex> hold(lock);
      f = function;
      a = argument;
      function = nullptr;
    }
    if (!f) return 1;
    // Runs outside the lock, since the function may run a modal box for a long time; the worker
    // stays blocked in wait meanwhile.
    const FXint r = f(a);
    {
      // result and done are set under the same lock the worker's predicate reads, and only then is
      // the worker woken.
      std::lock_guard<std::mutex> hold(lock);
      result = r;
      done = true;
    }
    finished.notify_all();
    // Counted after the worker is released. The tests pass this counter to runUntil, so the GUI
    // loop runs until a call has finished.
    ++callsRun;
    return 1;
  }

  std::unique_ptr<FX::FXGUISignal> signal;
  std::mutex lock;
  std::condition_variable finished;
  FXint (*function)(void*) = nullptr;
  void* argument = nullptr;
  FXint result = 0;
  bool done = false;
  int calls = 0;
  FXuint callsRun = 0;  // GUI thread only

 private:
  static inline SignalRunner* current = nullptr;
  FXZGuiRunner saved = nullptr;
};

// FXGUISignal delivers its wake-up as SEL_IO_READ with the id given to it, here ID_CALL.
FXDEFMAP(SignalRunner) SignalRunnerMap[] = {
    FXMAPFUNC(FX::SEL_IO_READ, SignalRunner::ID_CALL, SignalRunner::onCall),
};
FXIMPLEMENT(SignalRunner, FX::FXObject, SignalRunnerMap, ARRAYNUMBER(SignalRunnerMap))

TEST(MessageBoxThreads, WorkerIsAnsweredAfterTheBoxIsClosedOnTheGuiThread) {
  MESSAGE_BOX_APP(app);
  SignalRunner runner(app);
  BoxUser user(app, press(MSGBOX_NO));
  FXuint answer = 0;
  std::thread worker(
      [&] { answer = showMessageBox(app->getRootWindow(), MSGBOX_TYPE_CONFIRMATION, FXString(u"Continue?")); });
  app->runUntil(runner.callsRun);
  worker.join();
  EXPECT_EQ(runner.calls, 1);
  EXPECT_EQ(user.boxesSeen, 1);
  EXPECT_EQ(answer, MSGBOX_NO);
}

TEST(MessageBoxThreads, WithoutARunnerAWorkerGetsCancelAndNoBox) {
  MESSAGE_BOX_APP(app);
  // Without a test runner, the default runner is in place.
  ASSERT_EQ(messagebox_gui_runner, &messageBoxRunHere);
  FXuint answer = 0;
  // A worker without a runner able to reach the GUI thread gets MSGBOX_CANCEL at once, and no box
  // is made modal.
  std::thread worker([&] { answer = showMessageBox(app->getRootWindow(), MSGBOX_TYPE_CONFIRMATION, FXString(u"?")); });
  worker.join();
  EXPECT_EQ(answer, MSGBOX_CANCEL);
  EXPECT_EQ(FXZApp::of(app)->getModalWindow(), nullptr);
}

// ---------------------------------------------------------------------------
// "Do not show this message again"

FXint dontShowEntry(FXZApp* app, const char* key) {
  // -1 tells a missing entry apart from any stored answer.
  return app->settings().readIntEntry(messageBoxDontShowSection, key, -1);
}

BoxUser::Action checkThen(bool check, FXuint flag) {
  return [check, flag](FXZMessageBox* box) {
    ASSERT_NE(box->getDontShowCheck(), nullptr);
    // With notify true, the check sends its change on, as a click would. The box's own reading of
    // the check must then agree before the button is pressed.
    box->getDontShowCheck()->setCheck(check, true);
    EXPECT_EQ(box->isDontShowChecked(), check);
    press(flag)(box);
  };
}

FXZMessageBoxRequest warningRequest(FX::FXApp* app, const char16_t* key, FXuint flags = 0) {
  FXZMessageBoxRequest request;
  request.owner = app->getRootWindow();
  request.type = MSGBOX_TYPE_WARNING_DONTSHOW;
  request.text = FXString(u"The disk is in use.");
  // Flags of 0 give the type's own buttons, which for this type is OK alone.
  request.flags = flags;
  request.key = FXString(key);
  return request;
}

TEST(MessageBoxDontShow, CheckedOkIsRememberedAndAnswersAtOnceAfterwards) {
  MESSAGE_BOX_APP(app);
  {
    BoxUser user(app, checkThen(true, MSGBOX_OK));
    EXPECT_EQ(showMessageBoxRequest(warningRequest(app, u"DiskInUse")), MSGBOX_OK);
    EXPECT_EQ(user.boxesSeen, 1);
  }
  // The checked OK is stored as 1 under the request's key.
  EXPECT_EQ(dontShowEntry(app, "DiskInUse"), 1);
  // The watcher cancels any box that appears, so a wrong showing ends the test instead of hanging
  // it; boxesSeen shows whether a box appeared.
  BoxUser watcher(app, closeBox());
  EXPECT_EQ(showMessageBoxRequest(warningRequest(app, u"DiskInUse")), MSGBOX_OK);
  EXPECT_EQ(watcher.boxesSeen, 0);
}

struct DontShowCase {
  const char* name;
  const char16_t* key;
  bool check;
  FXuint pressed;
};

class MessageBoxDontShowKept : public ::testing::TestWithParam<DontShowCase> {};

TEST_P(MessageBoxDontShowKept, LeavesTheSettingsAlone) {
  MESSAGE_BOX_APP(app);
  const DontShowCase& c = GetParam();
  BoxUser user(app, checkThen(c.check, c.pressed));
  // OK and Cancel are both placed, so that every case can press its button.
  EXPECT_EQ(showMessageBoxRequest(warningRequest(app, c.key, MSGBOX_OK | MSGBOX_CANCEL)), c.pressed);
  EXPECT_EQ(user.boxesSeen, 1);
  // A checked Cancel, an unchecked OK and an empty key all write nothing: the section is not even
  // created.
  EXPECT_FALSE(app->settings().existingSection(messageBoxDontShowSection));
}

const DontShowCase dontShowCases[] = {
    {"CheckedButCancelled", u"DiskInUse", true, MSGBOX_CANCEL},
    {"UncheckedOk", u"DiskInUse", false, MSGBOX_OK},
    {"EmptyKeyNeverWrites", u"", true, MSGBOX_OK},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxDontShowKept, ::testing::ValuesIn(dontShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxDontShow, WorkerRequestReadsTheAnswerOnTheGuiThread) {
  MESSAGE_BOX_APP(app);
  // The stored answer exists before the request, so the request should need no box.
  app->settings().writeIntEntry(messageBoxDontShowSection, "DiskInUse", 1);
  SignalRunner runner(app);
  BoxUser watcher(app, closeBox());
  FXuint answer = 0;
  std::thread worker([&] { answer = showMessageBoxRequest(warningRequest(app, u"DiskInUse")); });
  app->runUntil(runner.callsRun);
  worker.join();
  // The worker did not read the settings itself: the call went to the GUI
  // thread, which answered without a box.
  EXPECT_EQ(runner.calls, 1);
  EXPECT_EQ(answer, MSGBOX_OK);
  EXPECT_EQ(watcher.boxesSeen, 0);
}

// ---------------------------------------------------------------------------
// On the screen, at 24 and 8 bits per pixel

#define SCREEN_BOX_APP(appVar, screen) \
  GUI_APP(appVar, screen);             \
  useBuiltCatalog()

// A box made for the fields and shown (not modally), drawn.
class ShownBox {
 public:
  // The box is created, shown centred on the screen without a modal loop, and pumped so that it is
  // drawn before any pixel is read. ShownBox owns the box; copying is deleted so that it is never
  // deleted twice.
  ShownBox(FX::FXApp* app, FXint type, const char16_t* text, FXuint flags = 0, const char16_t* labels = u"")
      : box(FXZMessageBox::create(app->getRootWindow(), type, FXString(text), FXString(), flags, FXString(labels),
                                  FXString())) {
    box->create();
    box->show(FX::PLACEMENT_SCREEN);
    testgui::pump(app);
  }
  ~ShownBox() { delete box; }
  ShownBox(const ShownBox&) = delete;
  ShownBox& operator=(const ShownBox&) = delete;
  FXZMessageBox* operator->() const { return box; }
  FXZMessageBox* get() const { return box; }

 private:
  FXZMessageBox* box;
};

// Gives a top-level window the keyboard, as a window manager gives it to a
// new dialog; true when the application then counts it as active.
bool activate(FX::FXWindow* top) {
  FX::FXApp* app = top->getApp();
  Display* d = static_cast<Display*>(app->getDisplay());
  // XSync makes the server handle the focus request before the pump. The pump then lets the
  // toolkit see the focus change and mark the window active.
  XSetInputFocus(d, static_cast<Window>(top->id()), RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  testgui::pump(app);
  return app->getActiveWindow() == top;
}

// Where a window of the box lies in the box.
FX::FXPoint inBox(FX::FXWindow* w, FXint x, FXint y) {
  // Adds the offset of each window up to, but not including, the shell. For example, a label at
  // (10, 20) in a frame at (5, 5) turns the point (1, 1) into (16, 26). The result is cut to
  // FXshort.
  for (; w && !w->isShell(); w = w->getParent()) {
    x += w->getX();
    y += w->getY();
  }
  return FX::FXPoint(static_cast<FXshort>(x), static_cast<FXshort>(y));
}

struct IconCase {
  const char* name;
  FXint type;
  Screen screen;
};

class MessageBoxIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(MessageBoxIcon, CornersShowTheBoxsBackground) {
  const IconCase& c = GetParam();
  SCREEN_BOX_APP(app, c.screen);
  ShownBox box(app, c.type, u"The disk is in use.");
  FXLabel* label = dynamic_cast<FXLabel*>(box->getIconLabel());
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->getIcon(), nullptr);
  const FXZLabelRect r = label->getIconRect();
  ASSERT_EQ(r.w, messageIconSize);
  // The box's padding shows its background as the display shows it.
  const FXColor back = testgui::pixel(box.get(), 2, 2);
  const FX::FXPoint at = inBox(label, r.x, r.y);
  const std::vector<FXColor> icon = testgui::pixels(box.get(), at.x, at.y, r.w, r.h);
  ASSERT_EQ(icon.size(), static_cast<size_t>(r.w * r.h));
  const auto shown = [&](FXint x, FXint y) { return icon[static_cast<size_t>(y) * r.w + x]; };
  const FXint last = messageIconSize - 1;
  // Each corner, and two points just inside the rounded edge, must show the box's background, and
  // not a colour left over from the icon's transparent parts.
  for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}, {1, 2}, {last - 2, last - 1}})
    EXPECT_EQ(shown(x, y), back) << "corner pixel " << x << ", " << y;
  // The icon itself is drawn: its middle is not the background.
  EXPECT_NE(shown(messageIconSize / 2, messageIconSize / 2 + 12), back);
}

const IconCase iconCases[] = {
    {"Error24", MSGBOX_TYPE_ERROR, Screen::Depth24},
    {"Information24", MSGBOX_TYPE_INFORMATION, Screen::Depth24},
    {"Question24", MSGBOX_TYPE_CONFIRMATION, Screen::Depth24},
    {"Warning24", MSGBOX_TYPE_WARNING, Screen::Depth24},
    {"Error8", MSGBOX_TYPE_ERROR, Screen::Depth8},
    {"Information8", MSGBOX_TYPE_INFORMATION, Screen::Depth8},
    {"Question8", MSGBOX_TYPE_CONFIRMATION, Screen::Depth8},
    {"Warning8", MSGBOX_TYPE_WARNING, Screen::Depth8},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxIcon, ::testing::ValuesIn(iconCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a button shows at a few points of its frame and face.
std::vector<FXColor> buttonLook(FX::FXButton* b) {
  // Six points: the left edge and the column beside it at mid height, the top edge and the row
  // below it at mid width, the point (2, 2), and the right edge.
  const FXint w = b->getWidth(), h = b->getHeight();
  std::vector<FXColor> look;
  for (const auto& [x, y] : {std::pair{0, h / 2}, {1, h / 2}, {w / 2, 0}, {w / 2, 1}, {2, 2}, {w - 1, h / 2}})
    look.push_back(testgui::pixel(b, x, y));
  return look;
}

struct DefaultCase {
  const char* name;
  FXint type;
  FXuint flags;
  const char16_t* labels;
  size_t defaultIndex;
  Screen screen;
};

class MessageBoxDefault : public ::testing::TestWithParam<DefaultCase> {};

// The box is run as the program runs it; once it waits, it is looked at and
// Return is typed on the keyboard.
TEST_P(MessageBoxDefault, IsFramedFromTheFirstPaintAndReturnPressesIt) {
  const DefaultCase& c = GetParam();
  SCREEN_BOX_APP(app, c.screen);
  FXuint expected = 0;
  bool looked = false;
  BoxUser user(app, [&](FXZMessageBox* box) {
    const auto& buttons = box->getButtons();
    ASSERT_GT(buttons.size(), c.defaultIndex);
    // Takes the selector's difference from commandOf(0) as the flag the box will answer for the
    // default button.
    expected = buttons[c.defaultIndex]->getSelector() - FXZMessageBox::commandOf(0);
    // The skinned look frames the default button of the active window.
    if (!activate(box)) {
      closeBox()(box);
      return;
    }
    looked = true;
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->isDefault(), i == c.defaultIndex) << i;
    if (c.screen == Screen::Depth24) {
      // The skin state is checked only at 24 bits.
      EXPECT_EQ(static_cast<FXButton*>(buttons[c.defaultIndex])->getSkinState(), 4);
    }
    // Nothing has asked for a repaint since the box was shown: the default
    // button alone looks different, every other one looks the same.
    const std::vector<FXColor> framed = buttonLook(buttons[c.defaultIndex]);
    std::vector<FXColor> plain;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (i == c.defaultIndex) continue;
      const std::vector<FXColor> look = buttonLook(buttons[i]);
      EXPECT_NE(look, framed) << "button " << i << " looks like the default one";
      if (plain.empty()) plain = look;
      EXPECT_EQ(look, plain) << "button " << i;
    }
    // If the key cannot be typed, the box is cancelled, so that showMessageBox still returns.
    if (!testgui::pressKey(app, XK_Return)) closeBox()(box);
  });
  const FXuint answer = showMessageBox(app->getRootWindow(), c.type, FXString(u"Write the sectors?"), FXString(),
                                       c.flags, FXString(c.labels));
  EXPECT_EQ(user.boxesSeen, 1);
  if (!looked) GUI_SKIP_OR_FAIL("the server gave the box no focus");
  EXPECT_EQ(answer, expected);
}

const DefaultCase defaultCases[] = {
    {"FirstOfThree24", MSGBOX_TYPE_CONFIRMATION, MSGBOX_YES | MSGBOX_NO | MSGBOX_CANCEL, u"", 0, Screen::Depth24},
    {"FirstOfThree8", MSGBOX_TYPE_CONFIRMATION, MSGBOX_YES | MSGBOX_NO | MSGBOX_CANCEL, u"", 0, Screen::Depth8},
    {"Second24", MSGBOX_TYPE_CONFIRMATION, MSGBOX_YES | MSGBOX_NO | MSGBOX_CANCEL | msgboxDefaultButton(1), u"", 1,
     Screen::Depth24},
    {"Last8", MSGBOX_TYPE_CONFIRMATION, MSGBOX_YES | MSGBOX_NO | MSGBOX_CANCEL | msgboxDefaultButton(2), u"", 2,
     Screen::Depth8},
    {"OkBeforeACustomButton24", MSGBOX_TYPE_ERROR, MSGBOX_OK | MSGBOX_CANCEL | MSGBOX_CUSTOM1, u"Show log", 0,
     Screen::Depth24},
    {"OkBeforeACustomButton8", MSGBOX_TYPE_ERROR, MSGBOX_OK | MSGBOX_CANCEL | MSGBOX_CUSTOM1, u"Show log", 0,
     Screen::Depth8},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxDefault, ::testing::ValuesIn(defaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MessageBoxScreen : public testgui::OnEachScreen {};

TEST_P(MessageBoxScreen, WaitingBoxUsesNoProcessorTime) {
  SCREEN_BOX_APP(app, GetParam());
  // Starts at 1, so that the check fails if the box was never measured.
  double share = 1;
  BoxUser user(app, [&](FXZMessageBox* box) {
    // Measured while the box waits in its modal loop, before it is closed.
    share = testgui::idleCpuShare(app);
    closeBox()(box);
  });
  showMessageBox(app->getRootWindow(), MSGBOX_TYPE_CONFIRMATION, FXString(u"Save the modified sectors?"), FXString(),
                 MSGBOX_YES | MSGBOX_NO | MSGBOX_CANCEL | MSGBOX_CUSTOM1, FXString(u"Show log"));
  EXPECT_EQ(user.boxesSeen, 1);
  EXPECT_LT(share, testgui::idleCpuLimit);
}

// The first column of the button's middle rows where its text is drawn
// (a dark pixel), or -1.
FXint firstTextColumn(FX::FXButton* b) {
  const FXint h = b->getHeight();
  // Reads the middle half of the rows: for a 24-pixel button, the 12 rows from row 6 to row 17.
  const std::vector<FXColor> face = testgui::pixels(b, 0, h / 4, b->getWidth(), h / 2);
  FXint first = -1;
  for (FXint row = 0; row < h / 2; ++row)
    for (FXint x = 0; x < b->getWidth(); ++x) {
      const FXColor p = face[static_cast<size_t>(row) * b->getWidth() + x];
      // A pixel is dark when its red, green and blue add up to less than 288. Only columns left of
      // the best one so far are examined.
      if (FXREDVAL(p) + FXGREENVAL(p) + FXBLUEVAL(p) < 3 * 96 && (first < 0 || x < first)) {
        // A frame line runs from top to bottom; text does not.
        bool frame = true;
        for (FXint r = 0; r < h / 2 && frame; ++r) {
          const FXColor q = face[static_cast<size_t>(r) * b->getWidth() + x];
          frame = FXREDVAL(q) + FXGREENVAL(q) + FXBLUEVAL(q) < 3 * 96;
        }
        // A column that is dark in every row read is taken as frame and skipped. The first dark
        // column that is not dark throughout is the start of the text.
        if (!frame) first = x;
      }
    }
  return first;
}

TEST_P(MessageBoxScreen, CustomButtonsHaveTheSidePaddingOfStandardOnes) {
  SCREEN_BOX_APP(app, GetParam());
  // The custom label is the widest: its button sets the width of all, and
  // only the padding keeps its text off the frame.
  ShownBox box(app, MSGBOX_TYPE_ERROR, u"The operation failed.", MSGBOX_OK | MSGBOX_CUSTOM1,
               u"Show the complete log of the operation");
  FX::FXButton* ok = buttonFor(box.get(), MSGBOX_OK);
  auto* custom = static_cast<FXButton*>(buttonFor(box.get(), MSGBOX_CUSTOM1));
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->getPadLeft(), ok->getPadLeft());
  EXPECT_EQ(custom->getPadRight(), ok->getPadRight());
  EXPECT_GT(ok->getPadLeft(), 2);
  ASSERT_GT(custom->getWidth(), messageBoxButtonMinWidth);
  const FXint inner = custom->getBorderWidth() + custom->getPadLeft();
  // The text box starts just inside the border and the left padding.
  EXPECT_EQ(custom->getTextRect().x, inner);
  const FXint first = firstTextColumn(custom);
  ASSERT_GE(first, 0);
  // Smoothed glyphs may reach one pixel to the left of their box.
  EXPECT_GE(first, inner - 1);
}

TEST_P(MessageBoxScreen, WideTextKeepsItsLastLineAboveTheScrollBar) {
  SCREEN_BOX_APP(app, GetParam());
  // One word too long for the widest box, then words that wrap below it.
  ShownBox box(app, MSGBOX_TYPE_INFORMATION,
               u"Sector bytes: 00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF0011223344556677 "
               u"and a few more words after the long one, which wrap onto lines below it.");
  FXZTextView* view = box->getTextView();
  FX::FXScrollBar* bar = view->horizontalScrollBar();
  // The hex word is wider than the widest box, so the view needs a horizontal scroll bar.
  ASSERT_TRUE(bar->shown());
  const FXint lineHeight = view->getNormalFont()->getFontHeight();
  const FXint lines = view->getLineCount();
  ASSERT_GE(lines, 3);
  // The text ends at the top margin plus one line height per line. The bar must start at or below
  // that point, so it never covers the last line.
  const FXint textBottom = view->getMarginTop() + lines * lineHeight;
  EXPECT_GE(bar->getY(), textBottom);
  // The last line's words are on the screen: dark pixels in its rows.
  const FX::FXPoint at = inBox(view, 0, view->getMarginTop() + (lines - 1) * lineHeight);
  const std::vector<FXColor> row = testgui::pixels(box.get(), at.x, at.y, view->getWidth(), lineHeight);
  const auto dark = std::count_if(row.begin(), row.end(),
                                  [](FXColor p) { return FXREDVAL(p) + FXGREENVAL(p) + FXBLUEVAL(p) < 3 * 96; });
  EXPECT_GT(dark, 20);
}

GUI_ON_EACH_SCREEN(MessageBoxScreen);

}  // namespace
