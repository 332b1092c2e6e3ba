// The engine start behind the busy dialog and the check that the computer
// has a usable disk: what the user is told for each reason a start is
// refused, that the computer is then closed, and that the check's walk over
// the disks leaves the editor's cursor where it was.
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/FXZProgressDialog.h"
#include "platform/resources/message_catalog.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using daapp::utf8;

struct check_case {
  const char* name;
  std::function<void(fake_engine&)> build;
  FXuint message;  // 0: none
  bool passes;
};

void PrintTo(const check_case& c, std::ostream* os) { *os << c.name; }

class DiskCheck : public ::testing::TestWithParam<check_case> {};

TEST_P(DiskCheck, RefusesTheStartWithTheReasonAndClosesTheComputer) {
  DA_APP(app);
  const check_case& c = GetParam();
  fake_engine engine;
  c.build(engine);

  app->startEngine();

  EXPECT_EQ(app->startHasFailed(), !c.passes);
  if (!c.passes) {  // a refused start runs no event loop
    EXPECT_EQ(app->run(), -1);
  }
  if (c.message == 0) {
    EXPECT_TRUE(app->messages.empty());
  } else {
    ASSERT_EQ(app->messages.size(), 1u);
    const DaTestApp::Message& m = app->messages[0];
    EXPECT_EQ(m.type, MSGBOX_TYPE_ERROR);
    EXPECT_EQ(utf8(m.text), utf8(catalogString(c.message)));
    EXPECT_TRUE(m.title.isEmpty());
    EXPECT_EQ(m.flags, 0u);  // the error type's own OK button
  }
  const bool closes = !c.passes && c.message != 0;
  EXPECT_EQ(engine.commands(CMD_CLOSE_COMPUTER), closes ? 1u : 0u);
  EXPECT_EQ(engine.problems(), "") << engine.log_text();
  EXPECT_EQ(app->getBusyLevel(), 0);
}

fake_computer& localWith(fake_engine& e, engine_word status) { return e.add_local_computer(status); }

const check_case checkCases[] = {
    {"NoComputer", [](fake_engine&) {}, 0, false},
    {"ModulesMissing", [](fake_engine& e) { localWith(e, 1).add_plain_disk(1); }, 420, false},
    {"ModulesNotInitialised", [](fake_engine& e) { localWith(e, 2).add_plain_disk(1); }, 419, false},
    {"NoExclusiveAccess", [](fake_engine& e) { localWith(e, 3).add_plain_disk(1); }, 415, false},
    {"OtherStatus", [](fake_engine& e) { localWith(e, 7).add_plain_disk(1); }, 192, false},
    {"NoDisks", [](fake_engine& e) { localWith(e, 0); }, 430, false},
    {"OnlyUnsupportedDisks",
     [](fake_engine& e) {
       fake_computer& c = localWith(e, 0);
       c.add_plain_disk(1, 0x42);
       c.add_plain_disk(2, 0x55);
     },
     431, false},
    {"OneUsableDiskAfterAnUnsupportedOne",
     [](fake_engine& e) {
       fake_computer& c = localWith(e, 0);
       c.add_plain_disk(1, 0x54);
       c.add_plain_disk(2, 0);
     },
     0, true},
    {"OneUsableDisk", [](fake_engine& e) { localWith(e, 0).add_plain_disk(1); }, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, DiskCheck, ::testing::ValuesIn(checkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskCheck, WalksEveryDiskInsideAStateFrameAndLeavesTheCursorAlone) {
  DA_APP(app);
  fake_engine engine;
  fake_computer& local = engine.add_local_computer();
  local.add_plain_disk(1, 0);
  fake_disk& second = local.add_plain_disk(2, 0x44);
  fake_holder& editing = second.add_partition(40, 'D');
  local.add_plain_disk(3, 0);
  // What the editor had selected.
  engine.select(&local, &second, &editing);

  EXPECT_TRUE(app->checkDisks());

  EXPECT_EQ(engine.current_computer(), &local);
  EXPECT_EQ(engine.current_disk(), &second);
  EXPECT_EQ(engine.current_holder(), &editing);
  EXPECT_EQ(engine.queries(QUERY_DISK_OVERLAY_TYPE), 3u);  // every disk, also after a usable one
  EXPECT_EQ(engine.problems(), "") << engine.log_text();
}

// From the engine's worker: whether the busy dialog is up, as the GUI thread
// (which serves events meanwhile) sees it, and its text.
bool busyDialogUp(DaTestApp* app, FXString* text) {
  struct Look {
    DaTestApp* app;
    FXString* text;
    bool up = false;
  } look{app, text};
  app->runOnGuiThread(
      [](void* record) -> FXint {
        auto* l = static_cast<Look*>(record);
        FXZProgressDialog* busy = l->app->getBusyDialog();
        l->up = busy && busy->shown();
        if (busy && l->text) *l->text = busy->getText();
        return 0;
      },
      &look);
  return look.up;
}

TEST(EngineStart, ShowsTheBusyDialogWhileTheWorkerStartsTheEngine) {
  DA_APP(app);
  fake_engine engine;
  engine.add_local_computer().add_plain_disk(1);
  bool busyShown = false, onWorker = false;
  FXString busyText;
  engine.on_start = [&](uint32_t flags) {
    onWorker = !app->isGuiThread();
    EXPECT_EQ(flags, 0u);
    busyShown = busyDialogUp(app, &busyText);
  };

  app->startEngine();

  EXPECT_TRUE(onWorker);
  EXPECT_TRUE(busyShown);
  EXPECT_EQ(utf8(busyText), utf8(catalogString(161)));
  EXPECT_EQ(engine.count(fake_call::start, 0), 1u);
  EXPECT_FALSE(app->startHasFailed());
  EXPECT_EQ(app->getBusyDialog(), nullptr);
  EXPECT_EQ(app->getBusyLevel(), 0);
}

TEST(EngineStart, WithoutALocalComputerShowsNothingAndChecksNothing) {
  DA_APP(app);
  fake_engine engine;
  app->startFlags = START_NO_LOCAL_COMPUTER;
  bool busyShown = true;
  engine.on_start = [&](uint32_t) { busyShown = busyDialogUp(app, nullptr); };

  app->startEngine();

  EXPECT_FALSE(busyShown);
  EXPECT_FALSE(app->startHasFailed());  // although there is no computer at all
  EXPECT_TRUE(app->messages.empty());
  ASSERT_EQ(engine.calls.size(), 1u) << engine.log_text();  // the start, and no check
  EXPECT_EQ(engine.calls[0].kind, fake_call::start);
  EXPECT_EQ(engine.calls[0].id, START_NO_LOCAL_COMPUTER);
  EXPECT_EQ(app->getBusyLevel(), 0);
}

}  // namespace
