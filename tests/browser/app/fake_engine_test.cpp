// The fake engine the browser's tests run against: the same cursor
// scripts, run through engine_link on the real engine over two partitioned
// images and on a fake whose tables mirror the real model, must see the same
// answers after every step; and the fake names what it finds wrong.
#include "browser/support/fake_engine.h"

#include "browser/app/engine_link.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What a script sees after each step.
struct observation {
  // Each field is recorded after every script step: the selected computer and disk, the holder's
  // id and start, the step's own API error, the cancel flag and the state stack's depth.
  engine_word computer, disk, holder_id, holder_start, api_error, cancel, depth;
  // The defaulted comparison checks every field, so any single difference fails the EXPECT_EQ
  // below and is printed through the operator<< that follows.
  friend bool operator==(const observation&, const observation&) = default;
};

std::ostream& operator<<(std::ostream& os, const observation& o) {
  return os << "{computer " << o.computer << ", disk " << o.disk << ", holder " << o.holder_id << " at "
            << o.holder_start << ", api error " << o.api_error << ", cancel " << o.cancel << ", depth " << o.depth
            << "}";
}

// The API error is passed in rather than queried here, because the queries below would clear it
// before it could be read.
observation observe(engine_word apiErrorOfStep) {
  observation o{};
  o.api_error = apiErrorOfStep;
  o.computer = engine_link::query(QUERY_COMPUTER_ID);
  o.disk = engine_link::query(QUERY_DISK_ID);
  // With no holder selected, both holder fields are 0. This way the two engines are compared only
  // on whether a holder exists, not on what QUERY_HOLDER_ID answers without one.
  o.holder_id = engine_link::query(QUERY_HOLDER) ? engine_link::query(QUERY_HOLDER_ID) : 0;
  o.holder_start = engine_link::query(QUERY_HOLDER) ? engine_link::query(QUERY_HOLDER_START) : 0;
  o.depth = engine_link::query(QUERY_STATE_DEPTH);
  // Last: every query clears the API error, and reading the flag is a query.
  o.cancel = engine_link::query(QUERY_CANCEL_REQUESTED);
  return o;
}

// A script step is either a command with its code and argument, or the opening or closing of an
// engine_link::state_frame.
struct step {
  enum kind_t { command, open_frame, close_frame } kind = command;
  uint32_t code = 0;
  engine_word argument = 0;
};

step cmd(uint32_t code, engine_word argument = 0) { return step{step::command, code, argument}; }
step openFrame() { return step{step::open_frame}; }
step closeFrame() { return step{step::close_frame}; }

// The setup steps run unobserved and bring both engines to the same cursor. Each script step is
// then followed by one observation, so the result has exactly script.size() entries.
std::vector<observation> run(const std::vector<step>& setup, const std::vector<step>& script) {
  std::optional<engine_link::state_frame> frame;
  auto perform = [&](const step& s) -> engine_word {
    switch (s.kind) {
      case step::command: engine_link::command(s.code, s.argument); return engine_link::query(QUERY_API_ERROR);
      // At most one frame is open at a time. emplace on an open frame destroys the old frame
      // before making the new one.
      case step::open_frame: frame.emplace(); return 0;
      // The frame's end happens in its destructor, so the API error is read after that destructor
      // has run.
      case step::close_frame: frame.reset(); return engine_link::query(QUERY_API_ERROR);
    }
    return 0;
  };
  for (const step& s : setup) perform(s);
  std::vector<observation> seen;
  for (const step& s : script) seen.push_back(observe(perform(s)));
  // A frame the script left open ends here, before the caller switches engines.
  frame.reset();
  return seen;
}

// Every holder of every disk of the real engine, as fake tables.
fake_computer& mirror(fake_engine& fake) {
  // The calls installed until now are kept while the real engine is walked. They are put back at
  // the end, so later engine_link calls reach the fake again.
  const engine_link::calls fakeCalls = engine_link::install(engine_link::real());
  fake_computer& computer = fake.add_local_computer(engine_query(QUERY_COMPUTER_STATUS));
  const engine_word disks = engine_query(QUERY_DISK_COUNT);
  // Disk positions run from 1 to the count inclusive.
  for (engine_word position = 1; position <= disks; ++position) {
    engine_command(CMD_SELECT_DISK_AT, position);
    const uint32_t diskId = uint32_t(engine_query(QUERY_DISK_ID));
    fake_disk& disk = computer.add_disk(diskId);
    // Only each holder's start and whether it is a partition are copied; the fake has no other
    // answers for a holder.
    for (const queried_holder& h : walk_disk_holders(diskId))
      disk.add_holder(h.unique_id, {{QUERY_HOLDER_START, h.start}, {QUERY_IS_PARTITION, h.partition}});
  }
  engine_link::install(fakeCalls);
  return computer;
}

// The count n is zero-based and counts only holders whose QUERY_IS_PARTITION answer is nonzero.
// Thanks to the short-circuit, nth is decremented only on partitions, so nth 2 yields the third
// partition. If there is no such partition, the test fails and 0 is returned.
uint32_t partitionId(const fake_disk& disk, int nth) {
  for (const fake_holder& h : disk.holders)
    if (h.answers.at(QUERY_IS_PARTITION) && nth-- == 0) return h.unique_id;
  ADD_FAILURE() << "no such partition";
  return 0;
}

TEST(FakeEngine, CursorScriptsSeeWhatTheRealEngineAnswers) {
  tool_temp_dir dir;
  const std::string first = dir.file("first.img"), second = dir.file("second.img");
  sfdisk_make(first, 64, standard_layout);
  // The first partition covers sectors 2048 to 10239, and the second starts right after it at
  // 10240.
  sfdisk_make(second, 16, "start=2048, size=8192, type=c\nstart=10240, size=4096, type=83\n");
  engine_over_images real(first + ":" + second);
  ASSERT_EQ(engine_query(QUERY_DISK_COUNT), 2u);

  fake_engine fake;
  fake.require_frames = false;  // the scripts move the cursor on purpose
  fake_computer& local = mirror(fake);
  ASSERT_EQ(local.disks.size(), 2u);
  const fake_disk& d1 = local.disks[0];
  const fake_disk& d2 = local.disks[1];
  // The holder count is taken from the mirrored fake, so the off-the-end script below walks as far
  // on both engines.
  const engine_word holdersOf2 = d2.holders.size();

  // From the local computer with the second holder of the second disk.
  const std::vector<step> fromSecondDisk = {cmd(CMD_SELECT_HOLDER, 0),      cmd(CMD_SELECT_DISK, 0),
                                            cmd(CMD_SELECT_LOCAL_COMPUTER), cmd(CMD_SELECT_DISK, d2.id),
                                            cmd(CMD_NEXT_HOLDER),           cmd(CMD_NEXT_HOLDER)};
  struct script_case {
    const char* name;
    std::vector<step> steps;
  };
  std::vector<step> offTheEnd = {cmd(CMD_SELECT_HOLDER, 0)};
  // Starting with no holder, holdersOf2 + 2 steps go past the last holder and beyond it. With 3
  // holders, for example, that is 5 NEXT_HOLDER steps.
  for (engine_word i = 0; i < holdersOf2 + 2; ++i) offTheEnd.push_back(cmd(CMD_NEXT_HOLDER));
  const script_case cases[] = {
      {"AFrameBringsTheCursorBackAfterADiskWalk",
       {openFrame(), cmd(CMD_SELECT_DISK, 0), cmd(CMD_NEXT_DISK), cmd(CMD_NEXT_DISK), cmd(CMD_NEXT_DISK),
        cmd(CMD_SELECT_HOLDER_BY_ID, partitionId(d1, 2)), cmd(CMD_NEXT_HOLDER), closeFrame()}},
      {"NextHolderRunsOffTheEndAndStartsAgain", offTheEnd},
      {"NextDiskWithoutAComputerWalksEveryDisk",
       {cmd(CMD_SELECT_COMPUTER, 99), cmd(CMD_NEXT_DISK), cmd(CMD_NEXT_DISK), cmd(CMD_NEXT_DISK), cmd(CMD_NEXT_DISK)}},
      {"ACancelSurvivesAFrameButNotABareCommand",
       {cmd(CMD_CANCEL, 1), openFrame(), cmd(CMD_SELECT_DISK, d1.id), closeFrame(), cmd(CMD_CANCEL, 1),
        cmd(CMD_SELECT_DISK, d2.id)}},
      {"PopsRestoreInTurnAndReportAnEmptyStack",
       {cmd(CMD_SELECT_DISK, d1.id), cmd(CMD_PUSH_STATE, QUERY_DISK_ID), cmd(CMD_PUSH_STATE, QUERY_HOLDER),
        cmd(CMD_SELECT_HOLDER_BY_ID, partitionId(d2, 1)), cmd(CMD_POP_STATE, 0), cmd(CMD_POP_STATE, 0),
        cmd(CMD_POP_STATE, 0), cmd(CMD_POP_STATE, STATE_MARK)}},
      {"SelectionsByPositionAndId",
       {cmd(CMD_SELECT_DISK_AT, 1), cmd(CMD_SELECT_DISK_AT, 3), cmd(CMD_SELECT_HOLDER_BY_ID, partitionId(d2, 0)),
        cmd(CMD_SELECT_HOLDER_BY_ID, 0), cmd(CMD_SELECT_DISK_AT, 2)}},
      {"ASelectedHolderBringsItsDisk",
       {cmd(CMD_SELECT_DISK, d1.id), cmd(CMD_SELECT_HOLDER_BY_ID, partitionId(d2, 1)), cmd(CMD_SELECT_HOLDER, 0),
        cmd(CMD_SELECT_NEXT_HOLDER_ANY)}},
      {"NextHolderWithoutDiskOrHolderFails",
       {cmd(CMD_SELECT_HOLDER, 0), cmd(CMD_SELECT_DISK, 0), cmd(CMD_NEXT_HOLDER)}},
  };
  // For each case, the expected observations come from the real engine. The same setup and script
  // then run on the fake. The setup moves the cursor to the same place each time, so one case's
  // leftovers do not reach the next.
  for (const script_case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine_link::calls fakeCalls = engine_link::install(engine_link::real());
    const std::vector<observation> expected = run(fromSecondDisk, c.steps);
    engine_link::install(fakeCalls);
    const std::vector<observation> seen = run(fromSecondDisk, c.steps);
    // The ASSERT stops the case before indexing if the counts differ.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "after step " << i;
  }
}

TEST(FakeEngine, NamesWhatTheBrowserGotWrong) {
  struct problem_case {
    const char* name;
    std::vector<step> steps;
    const char* problem;  // a part of the text problems() gives; null: none
  };
  const problem_case cases[] = {
      {"BalancedFrame", {openFrame(), cmd(CMD_NEXT_DISK), closeFrame()}, nullptr},
      {"CursorMovedOutsideAFrame", {cmd(CMD_SELECT_DISK, 1)}, "CMD_SELECT_DISK moved the cursor outside a state frame"},
      {"PopWithoutPush", {cmd(CMD_POP_STATE, 0)}, "nothing to pop"},
      {"MarkNeverPushed", {cmd(CMD_POP_STATE, STATE_MARK)}, "without a mark"},
      {"StateLeftOnTheStack", {cmd(CMD_PUSH_STATE, STATE_MARK), cmd(CMD_PUSH_STATE, QUERY_DISK_ID)}, "2 entries left"},
      {"PopOfAnotherProperty",
       {cmd(CMD_PUSH_STATE, QUERY_DISK_ID), cmd(CMD_POP_STATE, QUERY_HOLDER)},
       "CMD_POP_STATE of QUERY_HOLDER over QUERY_DISK_ID"},
  };
  // Each case gets a new fake with one local computer and plain disk 1, so problems from earlier
  // cases are not carried into this one.
  for (const problem_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_engine fake;
    fake.add_local_computer().add_plain_disk(1);
    // No setup is run, so any cursor move in the steps happens outside a frame unless the steps
    // open one.
    run({}, c.steps);
    if (c.problem)
      EXPECT_NE(fake.problems().find(c.problem), std::string::npos) << fake.problems();
    else
      EXPECT_EQ(fake.problems(), "");
  }
}

TEST(FakeEngine, LogsEveryCallWithTheFramesOpen) {
  fake_engine fake;
  fake.add_local_computer().add_plain_disk(7).add_partition(30, 'E');
  {
    // The frame closes at the end of this block. Every call inside it is logged with one frame
    // open.
    engine_link::state_frame frame;
    engine_link::command(CMD_SELECT_HOLDER_BY_ID, 30);
    EXPECT_EQ(engine_link::query(QUERY_LETTER), engine_word('E'));
    EXPECT_EQ(engine_link::query(QUERY_HOLDER_DISK_ID), 7u);
  }
  EXPECT_EQ(fake.problems(), "");
  // The test expects the single frame to account for four pushes and one pop.
  EXPECT_EQ(fake.commands(CMD_PUSH_STATE), 4u);
  EXPECT_EQ(fake.commands(CMD_POP_STATE), 1u);
  ASSERT_FALSE(fake.calls.empty());
  const fake_call& select = *std::find_if(fake.calls.begin(), fake.calls.end(), [](const fake_call& c) {
    return c.kind == fake_call::command && c.id == CMD_SELECT_HOLDER_BY_ID;
  });
  EXPECT_EQ(select.argument, 30u);
  // frames holds how many frames were open when the call was made; here that is the one from this
  // block.
  EXPECT_EQ(select.frames, 1u);
  // The log line shows the command's name, its argument and its result 0.
  EXPECT_NE(fake.log_text().find("  CMD_SELECT_HOLDER_BY_ID(30) -> 0"), std::string::npos) << fake.log_text();
}

}  // namespace
