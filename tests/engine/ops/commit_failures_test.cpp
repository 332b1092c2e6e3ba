// Commits whose table writes fail, over sfdisk-made images: a commit that
// fails at any one of the table sectors it writes, whether the sector fails
// the check before the first write or only the write itself, reports the
// failure and leaves every table as it was (those written before it get
// back what they held) and the model as the disk holds it; and once the
// disk takes writes again, the same journal commits.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t track = 63;
constexpr uint32_t cylinder = 255 * track;

// Three logical partitions in an extended partition with room behind them,
// free space behind the extended partition, and a primary on either side.
const char* const three_logicals =
    "label-id: 0x0e7e0046\n"
    "x1 : start=2048, size=2048, type=83\n"
    "x2 : start=4096, size=100000, type=5\n"
    "x5 : start=6144, size=20000, type=83\n"
    "x6 : start=28192, size=20000, type=7\n"
    "x7 : start=50240, size=20000, type=83\n"
    "x3 : start=200000, size=20000, type=83\n";
constexpr uint32_t extended_end = 4096 + 100000;  // the sector after it
// The EBRs of the logical partitions 5, 6 and 7.
constexpr uint64_t ebr_5 = 4096, ebr_6 = 26144, ebr_7 = 48192;
// New logical partitions of a cylinder, their EBRs at these sectors: inside
// the extended partition behind the last logical, and behind the extended
// partition, which then grows.
constexpr uint32_t inside = 5 * cylinder, behind = 7 * cylinder;
static_assert(inside > 50240 + 20000 && inside + cylinder <= extended_end);
static_assert(behind >= extended_end && behind + cylinder <= 200000);

// The drive as fkOpenDrive numbers it.
constexpr uint32_t drive_index = 1;

class commit_failures : public engine_operations {
 public:
  explicit commit_failures(bool images_on_disk = false) : engine_operations(images_on_disk) {}
  // The image as sfdisk made it, afresh: a copy of one made once, so that
  // no sector keeps what an earlier run of the test wrote there.
  void make_image() {
    if (!made_) sfdisk_make(image("pristine.img"), 128, three_logicals);
    made_ = true;
    ASSERT_EQ(run_tool({"cp", "--sparse=always", image("pristine.img"), image("disk.img")}).exit_code, 0);
  }

  // A new logical partition of one cylinder in the free region at start,
  // its table at start, planned and then made.
  void plan_logical(uint32_t start) {
    select_at(1, start + track);
    ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
    engine_command(CMD_PREPARE_CREATE, 0);
    engine_command(CMD_OP_FS_KIND, 0);
    engine_command(CMD_OP_PRIMARY, 0);
    engine_command(CMD_OP_START, start);
    engine_command(CMD_OP_SECTORS, cylinder);
    ASSERT_EQ(api_error(), API_ERR_NONE);
    ASSERT_EQ(engine_query(QUERY_PLAN_START), start);
  }
  void create_logical(uint32_t start) {
    plan_logical(start);
    engine_command(CMD_FINISH, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
  }
  void delete_partition(uint32_t number) {
    select_partition(1, number);
    engine_command(CMD_DELETE, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
  }
  void set_type(uint32_t number, uint8_t type) {
    select_partition(1, number);
    engine_command(CMD_SET_TYPE, type);
    ASSERT_EQ(api_error(), API_ERR_NONE);
  }

 private:
  bool made_ = false;
};

// What a journal does, and the table sectors its commit writes when the disk
// takes every write.
struct journal_case {
  const char* name;
  void (*journal)(commit_failures& test);
  std::set<uint64_t> tables;
  // Each command of the journal writes tables of its own: those before the
  // one that fails stay written.
  bool commands_apart = false;
};

void PrintTo(const journal_case& c, std::ostream* os) { *os << c.name; }
std::string case_name(const testing::TestParamInfo<journal_case>& info) { return info.param.name; }

// ------------------------------------------------------------------ a failure at any table sector

class failing_table_writes : public commit_failures, public testing::WithParamInterface<journal_case> {
 protected:
  // The table sectors of the image: the MBR and the EBRs of its chain.
  std::set<uint64_t> tables_of(const std::string& path) {
    const std::vector<uint64_t> chain = ebr_chain(path);
    std::set<uint64_t> tables(chain.begin(), chain.end());
    tables.insert(0);
    return tables;
  }
};

// The commit is made once without a failure, which tells the tables it
// writes and what they hold then; then once for each of those sectors, with
// that sector failing from the start (the check before the first write
// finds it) and failing only once it was checked (the tables written before
// it are gone back on).
TEST_P(failing_table_writes, LeaveTheTablesAsTheyWere) {
  const journal_case& c = GetParam();
  make_image();
  start({"disk.img"});
  c.journal(*this);
  commit();
  const std::string done = dir_.file("done.img");
  ASSERT_EQ(run_tool({"cp", "--sparse=always", image("disk.img"), done}).exit_code, 0);
  const std::vector<uint64_t> new_chain = ebr_chain(done);
  const std::vector<uint64_t> old_chain = ebr_chain(saved("disk.img"));
  std::set<uint64_t> written = tables_of(done);
  written.merge(tables_of(saved("disk.img")));
  std::erase_if(written, [&](uint64_t at) { return sector_of(done, at) == sector_of(saved("disk.img"), at); });
  ASSERT_EQ(written, c.tables);
  engine_.reset();

  for (uint64_t failing : written) {
    for (const uint32_t checked_writes : {0u, 1u}) {
      SCOPED_TRACE("failing sector " + std::to_string(failing) + (checked_writes ? ", once checked" : ""));
      make_image();
      start({"disk.img"});
      const std::vector<seen_partition> before = model_partitions(disk_id(1));
      ASSERT_TRUE(fk_test_fail_writes(drive_index, failing, failing, checked_writes));
      c.journal(*this);
      engine_commit();
      EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
      const std::string now = image("disk.img");
      EXPECT_EQ(sector_of(now, failing), sector_of(saved("disk.img"), failing));
      if (c.commands_apart) {
        for (uint64_t at : written) {
          const std::string held = sector_of(now, at);
          EXPECT_TRUE(held == sector_of(saved("disk.img"), at) || held == sector_of(done, at)) << at;
        }
      } else {
        EXPECT_TRUE(untouched("disk.img"));
        EXPECT_EQ(model_partitions(disk_id(1)), before);
        EXPECT_EQ(ebr_chain(now), old_chain);
      }
      // The model is what a fresh start reads.
      const std::vector<seen_partition> held = model_partitions(disk_id(1));
      restart({"disk.img"});
      EXPECT_EQ(model_partitions(disk_id(1)), held);

      // Mended, the journal given again writes what the first commit would
      // have written.
      ASSERT_TRUE(fk_test_mend_sectors(drive_index));
      c.journal(*this);
      commit();
      for (uint64_t at : written) EXPECT_EQ(sector_of(image("disk.img"), at), sector_of(done, at)) << at;
      EXPECT_EQ(ebr_chain(image("disk.img")), new_chain);
      engine_.reset();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Journals, failing_table_writes,
    testing::Values(
        journal_case{"CreateInsideTheExtended", [](commit_failures& t) { t.create_logical(inside); }, {ebr_7, inside}},
        // The extended partition grows in the MBR.
        journal_case{
            "CreateThatGrowsTheExtended", [](commit_failures& t) { t.create_logical(behind); }, {0, ebr_7, behind}},
        // The first EBR takes over the second's entries, the extended
        // partition keeps its place.
        journal_case{"DeleteTheFirstLogical", [](commit_failures& t) { t.delete_partition(5); }, {ebr_5}},
        journal_case{"DeleteTheMiddleLogical", [](commit_failures& t) { t.delete_partition(6); }, {ebr_5}},
        // The extended partition shrinks in the MBR.
        journal_case{"DeleteTheLastLogical", [](commit_failures& t) { t.delete_partition(7); }, {0, ebr_6}},
        journal_case{"TypesInThreeTables",
                     [](commit_failures& t) {
                       t.set_type(1, 0x07);
                       t.set_type(5, 0x82);
                       t.set_type(7, 0x07);
                     },
                     {0, ebr_5, ebr_7},
                     true}),
    case_name);

// Acting at once (the journal off), a new partition whose table the disk
// fails answers the failure then: no commit comes after to tell. The link to
// the table is not written either.
TEST_F(commit_failures, ACreationAtOnceWhoseNewTableTheDiskFailsAnswersTheFailure) {
  make_image();
  start({"disk.img?bad=" + std::to_string(inside)}, 3);
  plan_logical(inside);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  engine_.reset();
  const std::string path = image("disk.img");
  EXPECT_EQ(ebr_chain(path), ebr_chain(saved("disk.img")));
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(path, &verify)) << first_lines(verify);
}

// ------------------------------------------------------------------ a failure and the commit after it

// The image is made immutable after the engine opened it for writing, so
// that the disk fails every write (and still reads). The failed commit
// leaves the disk as it was and the model as the disk holds it, not as the
// journal planned it: a later command must not take for free what a
// partition of the disk still holds. Once the image can be written again,
// the same journal commits, and the model and the disk agree.
class failed_commits_mended : public commit_failures, public testing::WithParamInterface<journal_case> {
 protected:
  // A memory file system lets a descriptor opened before the image was made
  // immutable write all the same.
  failed_commits_mended() : commit_failures(true) {}
  // The partitions as the model holds them and as sfdisk reads them.
  std::vector<seen_partition> model() { return model_partitions(disk_id(1)); }
  std::vector<seen_partition> disk() { return dumped_partitions(image("disk.img")); }
};

TEST_P(failed_commits_mended, ByTheNextCommitOnceTheDiskTakesWrites) {
  const journal_case& c = GetParam();
  make_image();
  start({"disk.img"});
  const std::string path = image("disk.img");
  if (run_tool({"chattr", "+i", path}).exit_code != 0) GTEST_SKIP() << "chattr +i is not available here";
  struct writable_again {
    std::string path;
    ~writable_again() { run_tool({"chattr", "-i", path}); }
  } undo{path};
  const std::vector<seen_partition> before = model();
  c.journal(*this);
  const std::vector<seen_partition> planned = model();
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_EQ(model(), before);

  ASSERT_EQ(run_tool({"chattr", "-i", path}).exit_code, 0);
  c.journal(*this);
  commit();
  EXPECT_EQ(model(), planned);
  EXPECT_EQ(disk(), planned);
  std::set<uint64_t> written;
  for (uint64_t at : {uint64_t{0}, ebr_5, ebr_6, ebr_7})
    if (sector_of(path, at) != sector_of(saved("disk.img"), at)) written.insert(at);
  EXPECT_EQ(written, c.tables);
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(path, &verify)) << first_lines(verify);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, failed_commits_mended,
    testing::Values(journal_case{"TypeOfAPrimary", [](commit_failures& t) { t.set_type(1, 0x07); }, {0}},
                    journal_case{"TypeOfALogical", [](commit_failures& t) { t.set_type(5, 0x82); }, {ebr_5}},
                    journal_case{
                        "DeleteTheLastLogical", [](commit_failures& t) { t.delete_partition(7); }, {0, ebr_6}}),
    case_name);

}  // namespace
