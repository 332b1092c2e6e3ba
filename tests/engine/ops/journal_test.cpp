// The command journal's own rules: a repeated change of one attribute of one
// target replaces the first, insertion before the entry being replayed, and
// what goes with an entry when it is freed.
#include "engine/ops/journal.h"

#include "engine/ops/executor_callbacks.h"
#include "engine/resizer/partition_info.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One call to journal_append: the cases list these in the order they are appended.
struct step {
  uint32_t code;
  engine_word argument;
};

// Collects the code of each entry in journal order. Tests then compare sequences without looking
// at arguments or ids.
std::vector<uint32_t> codes() {
  std::vector<uint32_t> out;
  for (const journal_entry& e : journal()) out.push_back(e.code);
  return out;
}

// journal() and journal_clear() take no object, so every test shares one journal. Clearing before
// each test gives it an empty journal, and clearing after each test leaves nothing behind for the
// next.
class journal_rules : public testing::Test {
 protected:
  void SetUp() override { journal_clear(); }
  void TearDown() override { journal_clear(); }
};

// ------------------------------------------------------------------ merging

// Holder 10 and 12, disk 3.
constexpr engine_word holder_a = 10, holder_b = 12, disk = 3;

// appended is replayed through journal_append in order. kept is the code sequence expected
// afterwards. Only codes are compared, so which argument survived is not checked here.
struct merge_case {
  const char* name;
  std::vector<step> appended;
  std::vector<uint32_t> kept;
};

// Prints only the name, so a failure message names the case instead of dumping both vectors.
void PrintTo(const merge_case& c, std::ostream* os) { *os << c.name; }

class journal_merging : public journal_rules, public testing::WithParamInterface<merge_case> {};

TEST_P(journal_merging, ASecondChangeOfOneKindOnOneTargetReplacesTheFirst) {
  for (const step& s : GetParam().appended) journal_append(s.code, s.argument);
  EXPECT_EQ(codes(), GetParam().kept);
}

// Merging looks only at the last two entries and at which selection command was used. In
// TheDiskModeAfterAHolderSelectionIsKept the argument is the same 3 as in the disk case, but
// through CMD_SELECT_HOLDER_BY_ID, so all four entries stay. In OnlyTheLastPairIsLookedAt the
// second CMD_SET_TYPE follows a select and CMD_SET_ACTIVE pair, so all six stay.
const merge_case merge_cases[] = {
    {"TwoTypeChangesOfOnePartition",
     {{CMD_SELECT_HOLDER_BY_ID, holder_a}, {CMD_SET_TYPE, 7}, {CMD_SELECT_HOLDER_BY_ID, holder_a}, {CMD_SET_TYPE, 6}},
     {CMD_SELECT_HOLDER_BY_ID, CMD_SET_TYPE}},
    {"ANopBetweenCountsForNothing",
     {{CMD_SELECT_HOLDER_BY_ID, holder_a},
      {CMD_SET_HIDDEN, 1},
      {CMD_NOP, 0},
      {CMD_SELECT_HOLDER_BY_ID, holder_a},
      {CMD_SET_HIDDEN, 0}},
     {CMD_SELECT_HOLDER_BY_ID, CMD_SET_HIDDEN}},
    {"OnlyTheLastPairIsLookedAt",
     {{CMD_SELECT_HOLDER_BY_ID, holder_a},
      {CMD_SET_TYPE, 7},
      {CMD_SELECT_HOLDER_BY_ID, holder_a},
      {CMD_SET_ACTIVE, 0},
      {CMD_SELECT_HOLDER_BY_ID, holder_a},
      {CMD_SET_TYPE, 6}},
     {CMD_SELECT_HOLDER_BY_ID, CMD_SET_TYPE, CMD_SELECT_HOLDER_BY_ID, CMD_SET_ACTIVE, CMD_SELECT_HOLDER_BY_ID,
      CMD_SET_TYPE}},
    {"AnotherPartitionKeepsBoth",
     {{CMD_SELECT_HOLDER_BY_ID, holder_a}, {CMD_SET_SLOT, 1}, {CMD_SELECT_HOLDER_BY_ID, holder_b}, {CMD_SET_SLOT, 2}},
     {CMD_SELECT_HOLDER_BY_ID, CMD_SET_SLOT, CMD_SELECT_HOLDER_BY_ID, CMD_SET_SLOT}},
    {"TheDiskModeGoesWithADiskSelection",
     {{CMD_SELECT_DISK, disk}, {CMD_SET_LBA_TYPE_MODE, 1}, {CMD_SELECT_DISK, disk}, {CMD_SET_LBA_TYPE_MODE, 0}},
     {CMD_SELECT_DISK, CMD_SET_LBA_TYPE_MODE}},
    {"TheDiskModeAfterAHolderSelectionIsKept",
     {{CMD_SELECT_HOLDER_BY_ID, disk},
      {CMD_SET_LBA_TYPE_MODE, 1},
      {CMD_SELECT_HOLDER_BY_ID, disk},
      {CMD_SET_LBA_TYPE_MODE, 0}},
     {CMD_SELECT_HOLDER_BY_ID, CMD_SET_LBA_TYPE_MODE, CMD_SELECT_HOLDER_BY_ID, CMD_SET_LBA_TYPE_MODE}},
    {"DeletesAreNeverMerged",
     {{CMD_SELECT_HOLDER_BY_ID, holder_a}, {CMD_DELETE, 0}, {CMD_SELECT_HOLDER_BY_ID, holder_a}, {CMD_DELETE, 0}},
     {CMD_SELECT_HOLDER_BY_ID, CMD_DELETE, CMD_SELECT_HOLDER_BY_ID, CMD_DELETE}},
};

// The case name becomes the test name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Sequences, journal_merging, testing::ValuesIn(merge_cases),
                         [](const testing::TestParamInfo<merge_case>& info) { return std::string(info.param.name); });

TEST_F(journal_rules, TwoLabelsOfOnePartitionLeaveOneSelectionAndTheSecondLabel) {
  // Both buffers are fs_label_size bytes with the rest zero-filled, so the memcmp below also
  // compares the zero padding.
  uint8_t first[fs_label_size] = "FIRST";
  uint8_t second[fs_label_size] = "SECOND";
  journal_append(CMD_SELECT_HOLDER_BY_ID, holder_a);
  const uint32_t replaced = journal_append(CMD_SET_LABEL, reinterpret_cast<engine_word>(first));
  journal_append(CMD_SELECT_HOLDER_BY_ID, holder_a);
  const uint32_t kept = journal_append(CMD_SET_LABEL, reinterpret_cast<engine_word>(second));
  ASSERT_EQ(codes(), (std::vector<uint32_t>{CMD_SELECT_HOLDER_BY_ID, CMD_SET_LABEL}));
  // The surviving entry carries the id returned by the second append, and ids rise, so it is the
  // later call's entry that remains.
  EXPECT_GT(kept, replaced);
  // The entry keeps a label of its own, not the caller's buffer.
  const journal_entry& label = journal().back();
  EXPECT_EQ(label.id, kept);
  EXPECT_NE(label.argument, reinterpret_cast<engine_word>(second));
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(label.argument), second, fs_label_size), 0);
}

// ------------------------------------------------------------------ insertion and freeing

TEST_F(journal_rules, InsertedEntriesGoBeforeTheEntryBeingReplayedOrAtTheEnd) {
  journal_append(CMD_SELECT_DISK, disk);
  journal_append(CMD_FINISH, 0);
  // No replay cursor is set, so the inserted entry goes to the end, after CMD_FINISH.
  journal_insert(CMD_NOP, 1);
  EXPECT_EQ(codes(), (std::vector<uint32_t>{CMD_SELECT_DISK, CMD_FINISH, CMD_NOP}));
  // Points the cursor at the second entry, CMD_FINISH. Both inserts then land before it, in the
  // order they were made.
  set_replay_cursor(&*std::next(journal().begin()));
  journal_insert(CMD_CHECK_MODE, 1);
  journal_insert(CMD_CHECK_MODE, 0);
  // Resets the cursor so later inserts, here and in other tests, go to the end again.
  set_replay_cursor(nullptr);
  EXPECT_EQ(codes(), (std::vector<uint32_t>{CMD_SELECT_DISK, CMD_CHECK_MODE, CMD_CHECK_MODE, CMD_FINISH, CMD_NOP}));
}

// Kept at namespace scope because the callback is a plain function pointer and cannot capture.
std::vector<uint32_t> released;
void on_release(uint32_t id) { released.push_back(id); }

TEST_F(journal_rules, FreeingAPluginStepReportsItsIdWhetherCutOrCleared) {
  released.clear();
  // The previous callback is returned so it can be restored at the end of the test.
  const plugin_release_callback_fn previous = set_plugin_release_callback(on_release);
  journal_append(CMD_SELECT_DISK, disk);
  const uint32_t cut_one = journal_append(CMD_PLUGIN_OP, 5);
  // Cuts at the plugin entry, the last one. Only its id is reported, since CMD_SELECT_DISK is no
  // plugin step.
  set_journal_cut_position(&journal().back());
  journal_cut();
  EXPECT_EQ(released, std::vector<uint32_t>{cut_one});
  EXPECT_EQ(journal_cut_position(), nullptr);
  const uint32_t cleared_one = journal_append(CMD_PLUGIN_OP, 6);
  journal_append(CMD_SET_DISK_VALUE, 1);
  // Reports only the CMD_PLUGIN_OP entry's id. CMD_SET_DISK_VALUE adds nothing to released.
  journal_clear();
  EXPECT_EQ(released, (std::vector<uint32_t>{cut_one, cleared_one}));
  set_plugin_release_callback(previous);
}

// journal_clear does not reset the id counter, so an id kept from before a clear never names a
// later entry.
TEST_F(journal_rules, EntryIdsKeepRisingAcrossClears) {
  const uint32_t first = journal_append(CMD_NOP, 0);
  journal_clear();
  EXPECT_GT(journal_append(CMD_NOP, 0), first);
}

}  // namespace
