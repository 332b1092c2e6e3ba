// The program's start with the real engine over image drives: a program of
// the application class is created as the program is, on this test's
// display, and reports what it showed and what it found.
#include "da_test_app.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/resources/message_catalog.h"

#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using daapp::utf8;

struct ProbeReport {
  int exitCode = -1;
  std::map<std::string, std::string> values;
  std::vector<std::string> messages;
  std::string out, err;
};

ProbeReport runProbe(const std::string& disks) {
  scoped_env drives("FRIMLOK_DISKS", disks);
  const tool_result r = run_tool({QV_DA_START_PROBE});
  ProbeReport report;
  report.exitCode = r.exit_code;
  report.out = r.out;
  report.err = r.err;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "message")
      report.messages.push_back(value);
    else
      report.values[key] = value;
  }
  return report;
}

TEST(ProgramStart, ShowsTheBusyDialogAndEndsWithTheDisksFound) {
  DA_APP(app);  // the display the program shows its windows on
  tool_temp_dir dir;
  const std::string first = dir.file("first.img"), second = dir.file("second.img");
  sfdisk_make(first, 32, "start=2048, size=16384, type=6\nstart=18432, size=8192, type=83\n");
  sfdisk_make(second, 16, "start=2048, size=8192, type=c\n");

  const ProbeReport r = runProbe(first + ":" + second);

  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.values.at("busy-at-first-analysis"), "1");
  EXPECT_EQ(r.values.at("busy-text"), utf8(catalogString(161)));
  // Three partitions, and the end of the pass.
  EXPECT_EQ(r.values.at("analysis-calls"), "4");
  EXPECT_EQ(r.values.at("start-failed"), "0");
  EXPECT_EQ(r.values.at("disks"), "2");
  EXPECT_EQ(r.values.at("busy-level"), "0");
  EXPECT_TRUE(r.messages.empty());
}

TEST(ProgramStart, RefusedStartsTellWhyAndRunNoEventLoop) {
  DA_APP(app);
  tool_temp_dir dir;
  const std::string dynamic = dir.file("dynamic.img");
  // A disk whose MBR holds a dynamic-disk partition is not one this program
  // can work on.
  sfdisk_make(dynamic, 16, "start=2048, size=8192, type=42\n");
  struct refusal_case {
    const char* name;
    std::string disks;
    FXuint message;
  };
  const refusal_case cases[] = {
      {"OnlyUnsupportedDisks", dynamic, 431},
      {"NoDrivesAtAll", "", 430},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeReport r = runProbe(c.disks);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.values.at("start-failed"), "1");
    EXPECT_EQ(r.values.at("run"), "-1");
    ASSERT_EQ(r.messages.size(), 1u) << r.out;
    EXPECT_EQ(r.messages[0], utf8(catalogString(c.message)));
    EXPECT_EQ(r.values.at("busy-level"), "0");
  }
}

}  // namespace
