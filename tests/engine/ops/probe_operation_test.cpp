// Re-probing a partition and re-analysing a disk (what they report and what
// the partition's figures say after), the external job (run with the cancel
// flag and the progress report, destroyed after, its failure reported) and
// the plug-in step (asked before it acts, estimated in the plan).
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/external_job.h"
#include "engine/resizer/error.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Three primaries of 20000 sectors each, back to back from sector 2048 and ending before sector
// 62048. The third has type 7 and the first two type 83.
const char* const three_primaries =
    "start=2048, size=20000, type=83\n"
    "start=22048, size=20000, type=83\n"
    "start=42048, size=20000, type=7\n";

// Each test gets a fresh disk.img from the sfdisk layout above, built before the test calls
// start().
class probe_operations : public engine_operations {
 protected:
  void SetUp() override { sfdisk_make(image("disk.img"), 64, three_primaries); }
};

// Every analysis progress report lands here as (id, start_pass, position, total). It lives at
// namespace scope so the free callbacks can reach it, and it outlives each test, so tests clear it
// before relying on it.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> analysis_seen;
int note_analysis(uint32_t id, uint8_t start_pass, uint32_t position, uint32_t total) {
  analysis_seen.push_back({id, start_pass, position, total});
  return 0;
}
// Records the report, then issues CMD_CANCEL from inside the callback, so the cancel arrives while
// the analysis is still running. AnAnalysisStopsAtACancelAndSaysSo expects the series to end after
// this first probe.
int cancel_at_first_probe(uint32_t id, uint8_t start_pass, uint32_t position, uint32_t total) {
  note_analysis(id, start_pass, position, total);
  engine_command(CMD_CANCEL, 1);
  return 0;
}

// ------------------------------------------------------------------ re-probes

TEST_F(probe_operations, AReprobeChecksThePartitionOnceAndReportsIt) {
  start({"disk.img"}, 3);
  select_partition(1, 2);
  const engine_word id = engine_query(QUERY_HOLDER_ID);
  // Before the reprobe the selected partition reads as not checked.
  EXPECT_EQ(engine_query(QUERY_INFO_CHECKED), 0u);
  analysis_seen.clear();
  // The callback is process-wide state, so the previous one is kept and restored at the end of the
  // test.
  const analysis_progress_callback_fn previous = set_analysis_progress_callback(note_analysis);
  engine_command(CMD_OPEN_PARTITION, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_INFO_CHECKED), 1u);
  EXPECT_EQ(engine_query(QUERY_OPEN_ERROR_CODE), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine_query(QUERY_OPEN_ERROR_TEXT))), "No error");
  // A reprobe of one partition makes two reports. The first carries the partition's id at position
  // 0 of total 1. The second has id 0 and position 1 of 1, and closes the series.
  ASSERT_EQ(analysis_seen.size(), 2u);
  EXPECT_EQ(analysis_seen[0], std::make_tuple(uint32_t(id), 0u, 0u, 1u));
  EXPECT_EQ(analysis_seen[1], std::make_tuple(0u, 0u, 1u, 1u));
  // Checked, it needs no second probe.
  analysis_seen.clear();
  // The partition now reads as checked, so opening it again must produce no reports at all.
  engine_command(CMD_OPEN_PARTITION, 0);
  EXPECT_TRUE(analysis_seen.empty());

  // The disk's other two partitions are probed in one series.
  engine_command(CMD_SELECT_DISK, disk_id(1));
  EXPECT_EQ(engine_query(QUERY_DISK_ANALYSED), 0u);
  // Partition 2 is already checked, so only partitions 1 and 3 are probed. The reports run at
  // positions 0 and 1, and the closing one is (0, 0, 2, 2), which makes three entries in all.
  EXPECT_EQ(engine_command(CMD_ANALYSE_DISK, 0), 1u);
  EXPECT_EQ(engine_query(QUERY_DISK_ANALYSED), 1u);
  ASSERT_EQ(analysis_seen.size(), 3u);
  EXPECT_EQ(std::get<2>(analysis_seen[1]), 1u);
  EXPECT_EQ(analysis_seen[2], std::make_tuple(0u, 0u, 2u, 2u));
  analysis_seen.clear();
  // Once the disk reads as analysed, a second CMD_ANALYSE_DISK still answers 1 but probes nothing.
  EXPECT_EQ(engine_command(CMD_ANALYSE_DISK, 0), 1u);
  EXPECT_TRUE(analysis_seen.empty());
  set_analysis_progress_callback(previous);
  // Reprobing and analysing must leave the image as untouched expects.
  EXPECT_TRUE(untouched("disk.img"));
}

TEST_F(probe_operations, AnAnalysisStopsAtACancelAndSaysSo) {
  start({"disk.img"}, 3);
  select_disk(1);
  analysis_seen.clear();
  const analysis_progress_callback_fn previous = set_analysis_progress_callback(cancel_at_first_probe);
  // A cancelled analysis answers 0 instead of the 1 a completed one gives.
  EXPECT_EQ(engine_command(CMD_ANALYSE_DISK, 0), 0u);
  set_analysis_progress_callback(previous);
  // One partition probed of three, and the series ended all the same.
  ASSERT_EQ(analysis_seen.size(), 2u);
  // None of the three partitions was checked here, so the closing report carries position 3 of 3
  // even though only one partition was probed.
  EXPECT_EQ(analysis_seen.back(), std::make_tuple(0u, 0u, 3u, 3u));
  // A cancelled analysis does not leave the disk marked as analysed.
  EXPECT_EQ(engine_query(QUERY_DISK_ANALYSED), 0u);
}

TEST_F(probe_operations, AReprobeNeedsAPartition) {
  start({"disk.img"}, 3);
  // Sector 100000 lies past the last partition's end at 62048, so the selection lands on a free
  // region with no partition to open.
  select_at(1, 100000);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  engine_command(CMD_OPEN_PARTITION, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_HOLDER);
}

// ------------------------------------------------------------------ the external job

struct job_log {
  bool ran = false, destroyed = false;
  const cancel_flag* cancel = nullptr;
};

// Logs that it ran, keeps the cancel pointer it is handed, reports progress once as 1 of 2, and
// returns the answer fixed at construction. Its destructor sets log.destroyed, so the test can see
// that the engine deleted the job. The log is held by reference and must outlive the job.
class scripted_job : public external_job {
 public:
  scripted_job(job_log& log, const char* answer) : log_(log), answer_(answer) {}
  ~scripted_job() override { log_.destroyed = true; }
  const char* run(const cancel_flag* cancel, progress_function progress) override {
    log_.ran = true;
    log_.cancel = cancel;
    if (progress) progress(1, 2);
    return answer_;
  }

 private:
  job_log& log_;
  const char* answer_;
};

std::vector<std::tuple<uint32_t, uint32_t, std::string>> errors_seen;
// Keeps (operation, code, message) and turns a null message into an empty string. The disk id,
// holder id and last argument are ignored.
int note_error(uint32_t disk_id, uint32_t holder_id, uint32_t operation, uint32_t code, const char* message, uint8_t) {
  errors_seen.push_back({operation, code, message ? message : ""});
  return 0;
}
std::vector<std::pair<uint32_t, uint32_t>> progress_seen;
int note_progress(uint32_t done, uint32_t total) {
  progress_seen.push_back({done, total});
  return 0;
}

// answer is what the job's run returns, api_error is the register value expected afterwards, and
// reported says whether the error callback should fire once.
struct job_case {
  const char* name;
  const char* answer;
  uint32_t api_error;
  bool reported;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const job_case& c, std::ostream* os) { *os << c.name; }

class jobs : public probe_operations, public testing::WithParamInterface<job_case> {};

TEST_P(jobs, RunWithTheCancelFlagAndTheProgressAndAreDestroyedAfter) {
  const job_case& c = GetParam();
  start({"disk.img"}, 3);
  job_log log;
  errors_seen.clear();
  progress_seen.clear();
  const operation_error_callback_fn previous_error = set_operation_error_callback(note_error);
  const operation_progress_callback_fn previous_progress = set_operation_progress_callback(note_progress);
  // The job travels as a raw pointer inside the engine_word argument. The engine runs it and, as
  // log.destroyed checks below, deletes it, so the test never frees it.
  engine_command(CMD_RUN_JOB, reinterpret_cast<engine_word>(new scripted_job(log, c.answer)));
  set_operation_error_callback(previous_error);
  set_operation_progress_callback(previous_progress);
  EXPECT_EQ(api_error(), c.api_error);
  EXPECT_TRUE(log.ran);
  EXPECT_TRUE(log.destroyed);
  EXPECT_NE(log.cancel, nullptr);
  // The single progress call from run reaches the operation progress callback unchanged as (1, 2).
  EXPECT_EQ(progress_seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
  if (c.reported) {
    ASSERT_EQ(errors_seen.size(), 1u);
    EXPECT_EQ(errors_seen[0], std::make_tuple(uint32_t(CMD_RUN_JOB), uint32_t(ERR_READ), std::string("Read error")));
  } else {
    EXPECT_TRUE(errors_seen.empty());
  }
}

// A null answer is success. The read-error text becomes API_ERR_OPEN_FAILED plus one report of
// ERR_READ with the message "Read error". The canceled text leaves the register at API_ERR_NONE
// and reports nothing.
INSTANTIATE_TEST_SUITE_P(Answers, jobs,
                         testing::Values(job_case{"Success", nullptr, API_ERR_NONE, false},
                                         job_case{"Failure", resizer::text_read_error, API_ERR_OPEN_FAILED, true},
                                         job_case{"Cancel", resizer::text_canceled, API_ERR_NONE, false}),
                         [](const testing::TestParamInfo<job_case>& info) { return std::string(info.param.name); });

TEST_F(probe_operations, WithoutAJobThereIsNothingToRun) {
  start({"disk.img"}, 3);
  // An argument of 0 carries no job, and the command answers with API_ERR_NO_COMPUTER.
  engine_command(CMD_RUN_JOB, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_COMPUTER);
}

// ------------------------------------------------------------------ the plug-in step

std::vector<uint32_t> plugin_ids;
// Records the plug-in id it was asked about and refuses by returning false.
bool refuse_plugin(uint32_t id, uint32_t, uintptr_t*) {
  plugin_ids.push_back(id);
  return false;
}
// Stands in as the plug-in's lookup answer: value 5 and count 1234. These come back as the step's
// after-value and its estimated cost in the plan view.
void lookup_five(uint32_t, uint32_t*, uintptr_t*, uintptr_t* out_value, uint32_t* out_count) {
  *out_value = 5;
  *out_count = 1234;
}

TEST_F(probe_operations, APluginStepIsAllowedWithoutAPluginAndRefusedByOne) {
  start({"disk.img"}, 3);
  // With no query callback installed, nothing is asked, the step is allowed, and the plug-in value
  // becomes the argument 7.
  engine_command(CMD_PLUGIN_OP, 7);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PLUGIN_VALUE), 7u);
  plugin_ids.clear();
  const plugin_query_callback_fn previous = set_plugin_query_callback(refuse_plugin);
  // The refusing callback is asked exactly once, and the refused step leaves the value at 7.
  engine_command(CMD_PLUGIN_OP, 8);
  set_plugin_query_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_PLUGIN_REFUSED);
  EXPECT_EQ(plugin_ids.size(), 1u);
  EXPECT_EQ(engine_query(QUERY_PLUGIN_VALUE), 7u);
}

TEST_F(probe_operations, APluginStepIsEstimatedWithWhatThePluginSaysAndStopsACommitItRefuses) {
  start({"disk.img"});
  engine_command(CMD_PLUGIN_OP, 9);
  select_partition(1, 2);
  engine_command(CMD_SET_TYPE, 0x07);
  engine_command(CMD_JOURNAL_VIEW, 1);
  // The two pending steps are the plug-in step with argument 9 and the type change to 0x07.
  ASSERT_EQ(engine_query(QUERY_PENDING_COUNT), 2u);
  engine_command(CMD_VIEW_NEXT, 0);
  // Without a lookup the plug-in says nothing: zeros.
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_PLUGIN_OP));
  EXPECT_EQ(engine_query(QUERY_VIEW_COST), 0u);
  // CMD_VIEW_AFTER 1 shows the figures after the viewed step. Without a lookup, the after-value
  // reads 0.
  engine_command(CMD_VIEW_AFTER, 1);
  EXPECT_EQ(engine_query(QUERY_PLUGIN_VALUE), 0u);
  engine_command(CMD_JOURNAL_VIEW, 0);

  const plugin_lookup_callback_fn previous_lookup = set_plugin_lookup_callback(lookup_five);
  // The plan is rebuilt while the lookup is installed, so the estimates are recomputed with it.
  // The lookup is removed again right after.
  engine_command(CMD_REBUILD_PLAN, 1);
  set_plugin_lookup_callback(previous_lookup);
  engine_command(CMD_JOURNAL_VIEW, 1);
  engine_command(CMD_VIEW_NEXT, 0);
  // The cost 1234 comes straight from lookup_five's count. The after-value reads 5, and
  // CMD_VIEW_AFTER 0 reads 9, the argument given at the start of the test.
  EXPECT_EQ(engine_query(QUERY_VIEW_COST), 1234u);
  engine_command(CMD_VIEW_AFTER, 1);
  EXPECT_EQ(engine_query(QUERY_PLUGIN_VALUE), 5u);
  engine_command(CMD_VIEW_AFTER, 0);
  EXPECT_EQ(engine_query(QUERY_PLUGIN_VALUE), 9u);
  engine_command(CMD_JOURNAL_VIEW, 0);

  // Refused at the commit, the plug-in step ends it before the type change.
  const plugin_query_callback_fn previous = set_plugin_query_callback(refuse_plugin);
  // The commit asks the plug-in first and is refused. It stops with API_ERR_PLUGIN_REFUSED, so the
  // type change to 0x07 is never written.
  engine_commit();
  set_plugin_query_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_PLUGIN_REFUSED);
  EXPECT_TRUE(untouched("disk.img"));
}

}  // namespace
