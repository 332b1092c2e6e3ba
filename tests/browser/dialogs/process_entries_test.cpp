// The processes of a volume's list of opened files: the record the
// disk-access layer writes read back (bounded by its size), their names
// from a process tree laid out like /proc, and a real process holding a
// file open on a mounted file system found and named end to end.
#include "browser/dialogs/process_entries.h"

#include "common/ending_process.h"
#include "engine/local/frimlok_internal.h"
#include "engine/model/opened_files.h"
#include "engine/support/loop_device.h"
#include "engine/support/tool_run.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using frimlok_internal::process_files;

std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string utf8(const std::u16string& s) { return utf8(FXString(s.data(), FXint(s.size()))); }

// What an entry shows: "name: file, file".
std::string shown(const FXZProcessEntry& e) {
  std::string out = utf8(e.name) + ":";
  for (const std::u16string& f : e.files) out += " " + utf8(f);
  return out;
}

std::vector<std::string> shownAll(const std::vector<FXZProcessEntry>& entries) {
  std::vector<std::string> out;
  for (const FXZProcessEntry& e : entries) out.push_back(shown(e));
  return out;
}

std::vector<uint8_t> layerRecord(const std::vector<process_files>& processes) {
  return frimlok_internal::opened_files_record(processes);
}

void appendUnits(std::vector<uint8_t>& out, const std::u16string& units) {
  for (char16_t c : units) {
    out.push_back(uint8_t(c & 0xFF));
    out.push_back(uint8_t(c >> 8));
  }
}

struct ParseCase {
  const char* what;
  std::vector<uint8_t> record;
  std::vector<std::string> entries;
};

TEST(OpenedFilesRecord, ReadsTheLayersRecordWithinItsSize) {
  std::vector<uint8_t> cut = layerRecord({{7, {u"/mnt/keep", u"/mnt/cut here"}}});
  cut.resize(cut.size() - 2 * 6);  // "here", its end and the list's end gone
  std::vector<uint8_t> tooMany = layerRecord({{7, {u"/mnt/a"}}});
  tooMany[0] = 0xFF, tooMany[1] = 0xFF, tooMany[2] = 0xFF, tooMany[3] = 0xFF;
  std::vector<uint8_t> oddByte = layerRecord({{7, {u"/mnt/a"}}});
  oddByte.push_back(0x41);
  std::vector<uint8_t> lowZeroByte = layerRecord({});
  lowZeroByte[0] = 1;
  lowZeroByte.insert(lowZeroByte.end(), {9, 0, 0, 0});
  appendUnits(lowZeroByte, u"/m/\u4E00\u4E00x");  // U+4E00's low byte is zero
  appendUnits(lowZeroByte, std::u16string(2, u'\0'));

  const ParseCase cases[] = {
      {"no processes", layerRecord({}), {}},
      {"a name with a CJK character", layerRecord({{12, {u"/mnt/\u4E00.txt"}}}), {"12: /mnt/\u4E00.txt"}},
      {"one whose low byte is zero", lowZeroByte, {"9: /m/\u4E00\u4E00x"}},
      {"duplicates once", layerRecord({{5, {u"/mnt/a", u"/mnt/a", u"/mnt/b"}}}), {"5: /mnt/a /mnt/b"}},
      {"processes in order, files by code units",
       layerRecord({{30000, {u"/mnt/b", u"/mnt/a", u"/mnt/B"}}, {10, {}}, {20, {u"/mnt/z"}}}),
       {"30000: /mnt/B /mnt/a /mnt/b", "10:", "20: /mnt/z"}},
      {"a name cut off by the end", cut, {"7: /mnt/cut  /mnt/keep"}},
      {"a count beyond the record", tooMany, {"7: /mnt/a"}},
      {"a stray byte after the list", oddByte, {"7: /mnt/a"}},
      {"shorter than a count", {1, 0}, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shownAll(fxReadOpenedFiles(c.record.data(), c.record.size())), c.entries);
  }
  EXPECT_TRUE(fxReadOpenedFiles(nullptr).empty());
  opened_files_list list;
  list.bytes = layerRecord({{3, {u"/x"}}});
  EXPECT_EQ(shownAll(fxReadOpenedFiles(&list)), std::vector<std::string>{"3: /x"});
}

// A process folder as /proc has it: the executable's link, the command
// name and the stat line with its flags.
void addProcess(const std::string& root, unsigned pid, const std::string& exe, const std::string& comm,
                unsigned long flags = 0x400100) {
  const std::string folder = root + "/" + std::to_string(pid);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  if (!exe.empty()) {
    ASSERT_EQ(::symlink(exe.c_str(), (folder + "/exe").c_str()), 0);
  }
  if (!comm.empty()) std::ofstream(folder + "/comm") << comm << "\n";
  std::ofstream(folder + "/stat") << pid << " (" << comm << ") S 1 1 1 0 -1 " << flags << " 0 0 0 0\n";
}

TEST(ProcessNames, ComeFromTheExecutableThenTheCommandNameAndSystemForKernelThreads) {
  tool_temp_dir proc;
  addProcess(proc.path(), 100, "/usr/bin/gedit", "gedit");
  addProcess(proc.path(), 101, "", "worker");  // another user's: no readable link
  addProcess(proc.path(), 2, "", "kthreadd", 0x208040);
  addProcess(proc.path(), 104, "/opt/my tools/prog (deleted)", "prog");
  addProcess(proc.path(), 105, "", "a\tb");
  addProcess(proc.path(), 106, "", "x) S 1 1 1 0 -1 2129984");  // a name that mimics the kernel's flags
  std::vector<FXZProcessEntry> entries(7);
  const unsigned ids[] = {100, 101, 2, 103, 104, 105, 106};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].processId = ids[i];
    entries[i].name = FXString(u"?");
  }
  fxNameProcesses(proc.path(), entries.data(), FXint(entries.size()));
  std::vector<std::string> names;
  for (const FXZProcessEntry& e : entries) names.push_back(utf8(e.name));
  EXPECT_EQ(names,
            (std::vector<std::string>{"gedit", "worker", "System", "?", "prog", "a?b", "x) S 1 1 1 0 -1 2129984"}));
}

// A process that ends while its folder is read keeps the number it came
// with.
TEST(ProcessNames, AProcessEndingWhileItIsNamedKeepsItsNumber) {
  process_ending_mid_read child("stat");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.ready());
  std::vector<FXZProcessEntry> entries(1);
  entries[0].processId = FXuint(child.pid());
  entries[0].name = FXString(u"?");
  fxNameProcesses("/proc", entries.data(), 1);
  EXPECT_TRUE(child.ended_mid_read()) << "the naming did not read the process's stat file";
  EXPECT_EQ(utf8(entries[0].name), "?");
}

TEST(ProcessNames, PlainLinesHaveNoControlCharacters) {
  EXPECT_EQ(utf8(fxPlainLine(u"/mnt/new\nline\x7F\u0085\u4E00<b>")), "/mnt/new?line??\u4E00<b>");
}

// A child that holds a file open on a fresh tmpfs while it sleeps.
class HoldingChild {
 public:
  explicit HoldingChild(const std::string& file) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      const int fd = ::open(file.c_str(), O_CREAT | O_RDWR, 0600);
      if (fd < 0) ::_exit(2);
      (void)::write(ready[1], "r", 1);
      ::close(ready[1]);
      // The descriptor stays open across the exec.
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(3);
    }
    ::close(ready[1]);
    char c = 0;
    started = pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~HoldingChild() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
  bool started = false;
};

TEST(ProcessNames, AChildHoldingAFileOnAMountIsListedAndNamed) {
  tool_temp_dir dir;
  scoped_mount mount("tmpfs", dir.file("mnt"), "tmpfs");
  if (!mount.ok()) GTEST_SKIP() << "no mount here: " << mount.why();
  const std::string file = mount.folder() + "/held \u4E00.txt";
  HoldingChild child(file);
  ASSERT_TRUE(child.started);
  struct stat st {};
  ASSERT_EQ(::stat(mount.folder().c_str(), &st), 0);
  frimlok_internal::volume_entry volume;
  volume.device = st.st_dev;

  // The exec may still be under way: wait until the child is sleep.
  std::vector<FXZProcessEntry> entries;
  const FXZProcessEntry* found = nullptr;
  for (int tries = 0; tries < 200; ++tries) {
    const std::vector<uint8_t> record =
        frimlok_internal::opened_files_record(frimlok_internal::kernel_opened_files(volume));
    entries = fxReadOpenedFiles(record.data(), record.size());
    fxNameProcesses("/proc", entries.data(), FXint(entries.size()));
    found = nullptr;
    for (const FXZProcessEntry& e : entries)
      if (e.processId == FXuint(child.pid)) found = &e;
    if (found && utf8(found->name) == "sleep") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(utf8(found->name), "sleep");
  ASSERT_EQ(found->files.size(), 1u);
  EXPECT_EQ(utf8(*found->files.begin()), file);
}

}  // namespace
