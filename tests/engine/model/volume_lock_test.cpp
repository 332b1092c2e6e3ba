// The volume lock state machine, driven by scripted volumes and a scripted
// user, and the per-disk lock walks over a real partitioned image.
#include "engine/model/callbacks.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/model/volume_locks.h"
#include "engine/support/image_computer.h"
#include "engine/support/scripted_volume.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using strings = std::vector<std::string>;

// Fixture for the lock tests. Accepted-volume counters and the progress series live outside any
// one volume: accepted_volume_count() is read with no volume in hand. They are reset before and
// after each test so that a PROCEED_ALL answer in one test cannot skip a question in the next. log
// gathers every scripted volume's library calls, such as "v:lock1", "v:lock1 refused",
// "v:dismount" and "v:unlock".
class volume_lock : public testing::Test {
 protected:
  void SetUp() override { reset_volume_lock_state(); }
  void TearDown() override { reset_volume_lock_state(); }
  strings log;
};

// ------------------------------------------------------------------ the callback slots

int answer_retry(uint32_t, uint32_t, opened_files_list*) { return LOCK_DECISION_RETRY; }
// Global because the progress slot takes a plain function pointer with no context argument, so the
// callback can only count through shared state.
int progress_calls = 0;
int count_progress(uint32_t, uint32_t, uint32_t) { return ++progress_calls; }

// Setting a slot returns what it held before. The first two calls both empty the slots and save
// the installed callbacks, which the last two calls put back so other tests keep them.
TEST(lock_callback_slots, GetSetAndTheEmptySlotsAnswers) {
  const lock_question_callback_fn question = set_lock_question_callback(nullptr);
  const lock_progress_callback_fn progress = set_lock_progress_callback(nullptr);
  EXPECT_EQ(get_lock_question_callback(), nullptr);
  // An empty question slot answers as if the user chose to fail.
  EXPECT_EQ(ask_lock_question(2, 0, nullptr), LOCK_DECISION_FAIL);
  progress_calls = 0;
  report_lock_progress(2, 0, 1);  // nobody to tell: nothing happens
  // nullptr comes back because the question slot was emptied at the start of this test.
  EXPECT_EQ(set_lock_question_callback(answer_retry), nullptr);
  EXPECT_EQ(get_lock_question_callback(), answer_retry);
  EXPECT_EQ(ask_lock_question(2, 0, nullptr), LOCK_DECISION_RETRY);
  EXPECT_EQ(set_lock_progress_callback(count_progress), nullptr);
  EXPECT_EQ(get_lock_progress_callback(), count_progress);
  report_lock_progress(2, 0, 1);
  EXPECT_EQ(progress_calls, 1);
  // The returned values prove the slots still held this test's functions when they were restored.
  EXPECT_EQ(set_lock_question_callback(question), answer_retry);
  EXPECT_EQ(set_lock_progress_callback(progress), count_progress);
}

// ------------------------------------------------------------------ answers to the question

struct answer_case {
  // Shown by PrintTo and used as the generated test name.
  const char* name;
  // The decisions scripted_lock_user gives, one for each question asked, in order.
  std::vector<int> answers;   // the user's
  // The results the scripted library lock call gives, one per attempt. RetryThenLocked's {false,
  // true} gives a refusal, then a lock on the second attempt.
  std::vector<bool> library;  // the library's lock answers
  // What lock_volume returns.
  bool ok;
  // The volume's lock_flags afterwards. ProceedAll's 5 matches what the ProceedForAll test spells
  // as VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_ACCEPTED.
  uint32_t flags;
  // The per-volume accepted mark. PROCEED sets it to 1 while lock_flags stays 0 and the global
  // count stays 0: the permission covers this volume alone.
  uint8_t accepted;
  // The global count after the call. Only PROCEED_ALL raises it, to 1, so later volumes are let
  // through without a question.
  uint32_t accepted_count;
  // The expected library calls in log order. A dismount shows up between the refusal and the
  // retry.
  strings calls;
};

// gtest calls this to print a parameter in failure messages, so a failing case shows its name
// rather than raw bytes.
void PrintTo(const answer_case& c, std::ostream* os) { *os << c.name; }

// Combines the fixture's state resets and log with the parameter access of a parameterized test.
class volume_lock_answers : public volume_lock, public testing::WithParamInterface<answer_case> {};

TEST_P(volume_lock_answers, DecideTheLock) {
  const answer_case& c = GetParam();
  // Lives for the whole test, answering each question with the next of c.answers and recording the
  // question text and progress reports.
  scripted_lock_user user(c.answers);
  scripted_volume v(&log);
  // Each library lock attempt consumes the next answer. A retry or dismount makes another attempt
  // and so consumes another.
  v.lock_answers.assign(c.library.begin(), c.library.end());
  // Partition id 42 goes into each question, as the loop below checks. The last argument false
  // leaves progress reporting on.
  EXPECT_EQ(v.lock_volume(VOLUME_LOCK_SHARED_1, 42, false), c.ok);
  EXPECT_EQ(v.lock_flags, c.flags);
  EXPECT_EQ(v.accepted, c.accepted);
  EXPECT_EQ(accepted_volume_count(), c.accepted_count);
  EXPECT_EQ(log, c.calls);
  // Every question names the partition and the volume's flags.
  for (const std::string& q : user.questions) EXPECT_EQ(q, "42 4660");
}

// The name generator turns each case name into the test's suffix, e.g.
// DecideTheLock/RetryUntilFail.
INSTANTIATE_TEST_SUITE_P(
    Answers, volume_lock_answers,
    testing::Values(
        answer_case{"LockedAtOnce", {}, {true}, true, 1, 0, 0, {"v:lock1"}},
        answer_case{"Fail", {LOCK_DECISION_FAIL}, {false}, false, 0, 0, 0, {"v:lock1 refused"}},
        answer_case{"Proceed", {LOCK_DECISION_PROCEED}, {false}, true, 0, 1, 0, {"v:lock1 refused"}},
        answer_case{"ProceedAll", {LOCK_DECISION_PROCEED_ALL}, {false}, true, 5, 0, 1, {"v:lock1 refused"}},
        answer_case{
            "RetryThenLocked", {LOCK_DECISION_RETRY}, {false, true}, true, 1, 0, 0, {"v:lock1 refused", "v:lock1"}},
        answer_case{"DismountThenLocked",
                    {LOCK_DECISION_DISMOUNT},
                    {false, true},
                    true,
                    1,
                    0,
                    0,
                    {"v:lock1 refused", "v:dismount", "v:lock1"}},
        answer_case{"RetryUntilFail",
                    {LOCK_DECISION_RETRY, LOCK_DECISION_RETRY, LOCK_DECISION_FAIL},
                    {false, false, false},
                    false,
                    0,
                    0,
                    0,
                    {"v:lock1 refused", "v:lock1 refused", "v:lock1 refused"}},
        // Answers the engine does not define are no permission to go on.
        answer_case{"UnknownAnswer7Fails", {7}, {false}, false, 0, 0, 0, {"v:lock1 refused"}},
        answer_case{"UnknownAnswer0Fails", {0}, {false}, false, 0, 0, 0, {"v:lock1 refused"}},
        answer_case{"UnknownAnswer2Fails", {2}, {false}, false, 0, 0, 0, {"v:lock1 refused"}}),
    [](const testing::TestParamInfo<answer_case>& info) { return std::string(info.param.name); });

// With no question slot, the refusal is answered as a failure. Nothing is locked and no bits are
// set. The slot is emptied by hand, since no scripted_lock_user is in place, and restored at the
// end.
TEST_F(volume_lock, WithoutAQuestionHandlerAVolumeThatCannotBeLockedFails) {
  const lock_question_callback_fn saved = set_lock_question_callback(nullptr);
  scripted_volume v(&log);
  v.lock_answers = {false};
  EXPECT_FALSE(v.lock_volume(VOLUME_LOCK_SHARED_1, 2, false));
  EXPECT_EQ(v.lock_flags, 0u);
  set_lock_question_callback(saved);
}

// A handler with no library handle never reaches the library. lock_volume just ORs the requested
// bits in: SHARED_2 (2) plus SHARED_1 (1) gives 3. No question is asked and no progress is
// reported.
TEST_F(volume_lock, AVolumeWithoutHandleOnlyTakesTheBits) {
  scripted_lock_user user;
  scripted_volume v(&log, /*has_handle=*/false);
  v.lock_flags = VOLUME_LOCK_SHARED_2;  // how an empty handler starts
  EXPECT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_1, 2, false));
  EXPECT_EQ(v.lock_flags, 3u);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(user.questions.empty());
  EXPECT_TRUE(user.progress.empty());  // nothing locked, nothing reported
}

// Three volumes are refused in turn. Only the first question is asked, and its PROCEED_ALL answer
// raises the global count to 1. Each later refusal sees a nonzero count and is accepted without
// asking, raising the count to 3. Partition ids here are 2, 4 and 6.
TEST_F(volume_lock, ProceedForAllCoversLaterVolumesUntilTheUnlocksBringItBack) {
  scripted_lock_user user({LOCK_DECISION_PROCEED_ALL});
  std::vector<std::unique_ptr<scripted_volume>> volumes;
  for (int i = 0; i < 3; ++i) {
    volumes.push_back(std::make_unique<scripted_volume>(&log, true, "v" + std::to_string(i)));
    volumes.back()->lock_answers = {false};
    EXPECT_TRUE(volumes.back()->lock_volume(VOLUME_LOCK_SHARED_1, uint32_t(2 + 2 * i), false));
    EXPECT_EQ(volumes.back()->lock_flags, VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_ACCEPTED);
  }
  EXPECT_EQ(user.questions.size(), 1u);  // only the first was asked about
  EXPECT_EQ(accepted_volume_count(), 3u);
  // Each unlock of an accepted volume lowers the global count by one. After all three it is back
  // at 0.
  for (auto& v : volumes) v->unlock_volume(VOLUME_LOCK_SHARED_1);
  EXPECT_EQ(accepted_volume_count(), 0u);
  // Unlocking accepted volumes gives nothing back to the library.
  for (const std::string& call : log) EXPECT_EQ(call.find("unlock"), std::string::npos) << call;
  // The second counter was never raised: it stays at 0 instead of wrapping.
  EXPECT_EQ(accepted_mode2_volume_count(), 0u);

  // With the counter back at 0 a failing volume is asked about again.
  scripted_volume later(&log, true, "later");
  // The one refusal this volume's library gives. With the count at 0 it leads to a second
  // question, and that answer leaves the lock failed, as the false result shows.
  later.lock_answers = {false};
  EXPECT_FALSE(later.lock_volume(VOLUME_LOCK_SHARED_1, 10, false));
  EXPECT_EQ(user.questions.size(), 2u);
}

// a is accepted through PROCEED_ALL, giving a count of 1. b copies a's flags, so two handlers
// carry the accepted bit while the engine counted only one. The second unlock would take the
// unsigned count below zero but holds it at 0.
TEST_F(volume_lock, CountersNeverFallBelowZero) {
  // Two handlers that both carry an accepted lock while the engine counted
  // one (a link dropped between them): unlocking both counts down once.
  scripted_lock_user user({LOCK_DECISION_PROCEED_ALL});
  scripted_volume a(&log, true, "a");
  a.lock_answers = {false};
  ASSERT_TRUE(a.lock_volume(VOLUME_LOCK_SHARED_1, 2, false));
  scripted_volume b(&log, true, "b");
  b.lock_flags = a.lock_flags;
  a.unlock_volume(VOLUME_LOCK_SHARED_1);
  b.unlock_volume(VOLUME_LOCK_SHARED_1);
  EXPECT_EQ(accepted_volume_count(), 0u);
  EXPECT_EQ(accepted_mode2_volume_count(), 0u);
}

// ------------------------------------------------------------------ exclusive locks

TEST_F(volume_lock, ExclusiveOverShared) {
  // Present so any question would be recorded. The last check shows none of the three blocks asked
  // one.
  scripted_lock_user user;
  {
    // A shared lock the engine really holds stands in the way, without the
    // library being asked.
    scripted_volume v(&log, true, "held");
    // The last argument true turns off progress reporting for this call, as EachLockIsReported
    // shows.
    ASSERT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_1, 2, true));
    // The engine holds a real shared lock, so the exclusive request is refused before any library
    // call: the log holds only the first lock.
    EXPECT_FALSE(v.lock_volume(VOLUME_LOCK_EXCLUSIVE, 2, true));
    EXPECT_EQ(log, (strings{"held:lock1"}));
    EXPECT_EQ(v.lock_flags, VOLUME_LOCK_SHARED_1);
  }
  log.clear();
  {
    // A volume only accepted unlocked may be taken exclusively.
    scripted_volume v(&log, true, "accepted");
    // Accepted without a library lock, so the library has nothing to conflict with. The exclusive
    // request goes to the library as "lock4" and the exclusive bit joins the other two.
    v.lock_flags = VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_ACCEPTED;
    EXPECT_TRUE(v.lock_volume(VOLUME_LOCK_EXCLUSIVE, 2, true));
    EXPECT_EQ(v.lock_flags, VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_ACCEPTED | VOLUME_LOCK_EXCLUSIVE);
    // Held already: no second library call.
    EXPECT_TRUE(v.lock_volume(VOLUME_LOCK_EXCLUSIVE, 2, true));
    // Only one lock4 call, because the second request found the exclusive bit already set.
    EXPECT_EQ(log, (strings{"accepted:lock4"}));
    // Mode 9 gives back the exclusive lock alone.
    v.unlock_volume(VOLUME_LOCK_EXCLUSIVE | VOLUME_LOCK_SHARED_1);
    EXPECT_EQ(v.lock_flags, VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_ACCEPTED);
    EXPECT_EQ(log, (strings{"accepted:lock4", "accepted:unlock"}));
  }
  log.clear();
  {
    scripted_volume v(&log, true, "mixed");
    // Asking for exclusive and shared together is refused outright, before any library call.
    EXPECT_FALSE(v.lock_volume(VOLUME_LOCK_EXCLUSIVE | VOLUME_LOCK_SHARED_1, 2, true));
    EXPECT_TRUE(log.empty());
  }
  EXPECT_TRUE(user.questions.empty());
}

// The first library answer is refused, and PROCEED_ALL accepts the volume, giving a count of 1.
// The second library answer grants the exclusive lock. Releasing the exclusive lock keeps the
// accepted bit, so the later shared unlock can still bring the count down to 0.
TEST_F(volume_lock, AnExclusiveLockOverAnAcceptedVolumeKeepsItCounted) {
  scripted_lock_user user({LOCK_DECISION_PROCEED_ALL});
  scripted_volume v(&log);
  v.lock_answers = {false, true};
  ASSERT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_1, 2, false));
  ASSERT_EQ(accepted_volume_count(), 1u);
  ASSERT_TRUE(v.lock_volume(VOLUME_LOCK_EXCLUSIVE, 2, false));
  v.unlock_volume(VOLUME_LOCK_EXCLUSIVE | VOLUME_LOCK_SHARED_1);
  v.unlock_volume(VOLUME_LOCK_SHARED_1);
  EXPECT_EQ(accepted_volume_count(), 0u);
  // So the next volume that cannot be locked is asked about.
  scripted_volume next(&log, true, "next");
  next.lock_answers = {false};
  // One library refusal, and with the count back at 0 this is the second question the user sees.
  EXPECT_FALSE(next.lock_volume(VOLUME_LOCK_SHARED_1, 4, false));
  EXPECT_EQ(user.questions.size(), 2u);
}

// PROCEED marks only this volume as accepted. It does not carry over to an exclusive request: the
// library's second refusal makes that call fail, and all flags are cleared, the accepted shared
// state included.
TEST_F(volume_lock, AFailedExclusiveLockFailsEvenAfterTheUserAcceptedTheVolume) {
  scripted_lock_user user({LOCK_DECISION_PROCEED});
  scripted_volume v(&log);
  v.lock_answers = {false, false};
  ASSERT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_1, 2, false));
  ASSERT_EQ(v.accepted, 1);
  EXPECT_FALSE(v.lock_volume(VOLUME_LOCK_EXCLUSIVE, 2, false));
  EXPECT_EQ(v.lock_flags, 0u);
  EXPECT_EQ(log, (strings{"v:lock1 refused", "v:lock4 refused"}));
}

// ------------------------------------------------------------------ modes 2 and 3

TEST_F(volume_lock, Mode2TriesTheLockAndGoesOnWithoutIt) {
  // Present so any question would be recorded. With mode 2 none is asked.
  scripted_lock_user user;
  scripted_volume v(&log);
  v.lock_answers = {false};
  // Shared mode 2 only tries the lock. A refusal still returns true, sets no bits, bumps
  // mode2_requested and asks no question.
  EXPECT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_2, 2, false));
  EXPECT_EQ(v.lock_flags, 0u);  // nothing was locked
  EXPECT_EQ(v.mode2_requested, 1);
  EXPECT_TRUE(user.questions.empty());
  // Locked in mode 3, a volume holds shared mode 1 only.
  scripted_volume w(&log, true, "w");
  // Mode 3, the two shared bits together, keeps only SHARED_1 once the library grants the lock.
  EXPECT_TRUE(w.lock_volume(VOLUME_LOCK_SHARED_1 | VOLUME_LOCK_SHARED_2, 4, false));
  EXPECT_EQ(w.lock_flags, VOLUME_LOCK_SHARED_1);
  w.unlock_volume(VOLUME_LOCK_SHARED_1);
  // The mode 3 lock was a real library lock, so releasing it calls the library.
  EXPECT_EQ(log.back(), "w:unlock");
}

// ------------------------------------------------------------------ progress, links, handles

TEST_F(volume_lock, EachLockIsReportedAndASeriesEndsWithItsTotal) {
  // Reports read "<partition id> <position>/<total>". Locking partition 6 reports "6 0/1" before
  // the attempt and an end marker "0 1/1" after it. The series total then drops back to 0.
  scripted_lock_user user;
  scripted_volume v(&log);
  ASSERT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_1, 6, false));
  EXPECT_EQ(user.progress, (strings{"6 0/1", "0 1/1"}));
  EXPECT_EQ(lock_progress().total, 0u);
  scripted_volume quiet(&log, true, "q");
  // Reporting is turned off by the last argument, so nothing is added to the two earlier reports.
  ASSERT_TRUE(quiet.lock_volume(VOLUME_LOCK_SHARED_1, 8, true));
  EXPECT_EQ(user.progress.size(), 2u);
}

// clone() links source and clone to each other and copies the lock flags at that moment. An unlock
// through either one clears both. Destroying the clone empties source.linked, so a later lock on
// source does not reach the freed clone.
TEST_F(volume_lock, LinkedClonesShareTheLockState) {
  scripted_lock_user user;
  scripted_volume source(&log, true, "s");
  ASSERT_TRUE(source.lock_volume(VOLUME_LOCK_SHARED_1, 2, true));
  std::unique_ptr<vol_handler> clone(source.clone());
  EXPECT_EQ(clone->lock_flags, VOLUME_LOCK_SHARED_1);  // taken over at the link
  EXPECT_EQ(source.linked, clone.get());
  EXPECT_EQ(clone->linked, &source);
  clone->unlock_volume(VOLUME_LOCK_SHARED_1);
  EXPECT_EQ(source.lock_flags, 0u);
  clone.reset();
  EXPECT_EQ(source.linked, nullptr);
  EXPECT_TRUE(source.lock_volume(VOLUME_LOCK_SHARED_1, 2, true));  // no stale link
}

// Global because the close function is a plain function pointer taking only the library handle.
int closes = 0;
void count_close(void*) { ++closes; }

// The handle is shared through volume_handle_ref copies. Whichever copy is reset last triggers the
// one close, and the survivor still sees the library handle until then. Both orders are run.
TEST(shared_volume_handle, ClosedOnceWhoeverGoesFirst) {
  int library_handle = 0;
  for (bool source_first : {true, false}) {
    SCOPED_TRACE(source_first);
    closes = 0;
    auto source = std::make_shared<shared_volume_handle>(&library_handle, count_close);
    volume_handle_ref clone = source;
    (source_first ? source : clone).reset();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ((source_first ? clone : source)->get(), &library_handle);
    (source_first ? clone : source).reset();
    EXPECT_EQ(closes, 1);
  }
  // Closed through one sharer, the handle is gone for all of them.
  closes = 0;
  // An explicit close() clears the handle for every sharer. A second close and the final resets
  // add no further call to count_close.
  auto a = std::make_shared<shared_volume_handle>(&library_handle, count_close);
  volume_handle_ref b = a;
  b->close();
  EXPECT_EQ(a->get(), nullptr);
  a->close();
  a.reset();
  b.reset();
  EXPECT_EQ(closes, 1);
}

// ------------------------------------------------------------------ the volumes of a disk

class disk_volume_locks : public volume_lock {
 protected:
  // The base SetUp runs first so the global lock state is clean. A 64 MiB image with the standard
  // layout is built, and a scripted volume named "p<n>" is attached to each of partitions 1, 2, 5,
  // 6 and 7. volumes keeps the raw pointers, which are only read while machine is alive.
  void SetUp() override {
    volume_lock::SetUp();
    path = dir.file("disk.img");
    sfdisk_make(path, 64, standard_layout);
    machine = std::make_unique<image_machine>(path);
    disk = machine->disk(1);
    ASSERT_NE(disk, nullptr);
    for (uint32_t n : {1u, 2u, 5u, 6u, 7u}) {
      partition_holder* p = partition_numbered(disk, n);
      ASSERT_NE(p, nullptr) << n;
      auto* v = new scripted_volume(&log, true, "p" + std::to_string(n));
      p->attach_vol_handler(v);
      volumes.push_back(v);
    }
  }
  // The machine, with the volumes attached to its partitions, is destroyed before the global lock
  // state is reset, so nothing from this image remains for the next test.
  void TearDown() override {
    machine.reset();
    volume_lock::TearDown();
  }
  // Reads the partition's current handler rather than the stored pointer. Every handler this
  // fixture attaches is a scripted_volume, which makes the cast hold.
  scripted_volume* volume(uint32_t n) const {
    return static_cast<scripted_volume*>(partition_numbered(disk, n)->vol_handler());
  }

  tool_temp_dir dir;
  std::string path;
  std::unique_ptr<image_machine> machine;
  stddisk* disk = nullptr;
  std::vector<scripted_volume*> volumes;
};

// Locks go in region order. There are six progress reports: one per volume, starting with
// partition 1's unique id at 0/5, then the "0 5/5" end marker.
TEST_F(disk_volume_locks, AllInWalkOrderWithProgress) {
  scripted_lock_user user;
  EXPECT_EQ(count_unlocked_volumes(disk), 5u);
  EXPECT_TRUE(lock_disk_volumes(disk, VOLUME_LOCK_SHARED_1, nullptr, false));
  EXPECT_EQ(log, (strings{"p1:lock1", "p2:lock1", "p5:lock1", "p6:lock1", "p7:lock1"}));
  EXPECT_EQ(count_unlocked_volumes(disk), 0u);
  ASSERT_EQ(user.progress.size(), 6u);
  EXPECT_EQ(user.progress.front(), std::to_string(partition_numbered(disk, 1)->unique_id()) + " 0/5");
  EXPECT_EQ(user.progress.back(), "0 5/5");
  log.clear();
  // Stops before partition 6: only the volumes earlier in the walk are unlocked.
  unlock_disk_volumes(disk, VOLUME_LOCK_SHARED_1, partition_numbered(disk, 6));
  EXPECT_EQ(log, (strings{"p1:unlock", "p2:unlock", "p5:unlock"}));
  log.clear();
  // A null stop point releases every remaining locked volume, here those of partitions 6 and 7.
  unlock_all_volumes(VOLUME_LOCK_SHARED_1, nullptr);
  EXPECT_EQ(log, (strings{"p6:unlock", "p7:unlock"}));
}

// Partition 5's refusal is answered with FAIL. The locks already taken on 1 and 2 are undone in
// walk order, every volume ends with no bits, and the progress series still ends with its 5/5
// marker.
TEST_F(disk_volume_locks, FailureAtOnePartitionUndoesTheEarlierLocks) {
  scripted_lock_user user({LOCK_DECISION_FAIL});
  volume(5)->lock_answers = {false};
  EXPECT_FALSE(lock_disk_volumes(disk, VOLUME_LOCK_SHARED_1, nullptr, false));
  EXPECT_EQ(log, (strings{"p1:lock1", "p2:lock1", "p5:lock1 refused", "p1:unlock", "p2:unlock"}));
  for (scripted_volume* v : volumes) EXPECT_EQ(v->lock_flags, 0u) << v->name;
  EXPECT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(user.progress.back(), "0 5/5");
}

// A set cancel flag ends the walk after the first lock, and that lock is undone.
TEST_F(disk_volume_locks, ACancelUnlocksEveryVolumeItLocked) {
  scripted_lock_user user;
  cancel_flag cancel{1};
  EXPECT_FALSE(lock_disk_volumes(disk, VOLUME_LOCK_SHARED_1, &cancel, false));
  EXPECT_EQ(log, (strings{"p1:lock1", "p1:unlock"}));
  for (scripted_volume* v : volumes) EXPECT_EQ(v->lock_flags, 0u) << v->name;
}

// Under shared mode 2 the refusal at partition 2 neither stops the walk nor asks a question. All
// five volumes get a library call, and the ones that lock, such as partition 7, keep the SHARED_2
// bit.
TEST_F(disk_volume_locks, FailuresOfTheTryingModeAreTolerated) {
  scripted_lock_user user;
  volume(2)->lock_answers = {false};
  EXPECT_TRUE(lock_disk_volumes(disk, VOLUME_LOCK_SHARED_2, nullptr, false));
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(volume(2)->lock_flags, 0u);
  EXPECT_EQ(volume(7)->lock_flags, VOLUME_LOCK_SHARED_2);
  EXPECT_TRUE(user.questions.empty());
}

// An exclusive refusal at partition 6 stops the walk before partition 7, then undoes partitions 1,
// 2 and 5.
TEST_F(disk_volume_locks, AFailedExclusiveLockStopsTheWalk) {
  scripted_lock_user user;
  volume(6)->lock_answers = {false};
  EXPECT_FALSE(lock_disk_volumes(disk, VOLUME_LOCK_EXCLUSIVE, nullptr, false));
  EXPECT_EQ(log,
            (strings{"p1:lock4", "p2:lock4", "p5:lock4", "p6:lock4 refused", "p1:unlock", "p2:unlock", "p5:unlock"}));
}

// Without a handler the partition is left out of the count, 4 instead of 5, and its state reads
// SHARED_2, as an empty handler starts.
TEST_F(disk_volume_locks, PartitionsWithoutVolumeAreNotCounted) {
  partition_numbered(disk, 2)->drop_vol_handler();
  EXPECT_EQ(count_unlocked_volumes(disk), 4u);
  EXPECT_EQ(partition_numbered(disk, 2)->volume_state(), VOLUME_LOCK_SHARED_2);
}

}  // namespace
