/*
 * Exercises FXWinAPI, which gives Windows-style calls a POSIX meaning. shellExecute and winHelp
 * hand a path or address to a launcher, and osRunDetached starts a program without waiting for it.
 * getFullPathName resolves paths lexically, shGetFileInfo names the computer and files, and the
 * toolhelp calls walk processes and modules. Launcher tests install a LauncherStub that records
 * each argv instead of running it. Every createToolhelp32Snapshot is paired with
 * closeToolhelp32Snapshot, and a walk is process32First followed by process32Next until it returns
 * 0.
 */
#include "platform/oslayer/FXWinAPI.h"

#include "../support/text.h"
#include "common/ending_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A folder made with mkdtemp and removed, with all it holds, on destruction; removal errors are
// swallowed through the error_code.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv-oslayer-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Records what the launcher was asked to start instead of starting it.
class LauncherStub {
 public:
  // Installs a launcher that appends each argv to calls and answers with the given value. The
  // lambda keeps this, so the stub has to stay where it is while installed.
  explicit LauncherStub(FXWinAPI& api, bool answer = true) : api_(api) {
    api_.setLauncher([this, answer](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return answer;
    });
  }
  // Clears the override so that later calls on api cannot reach a destroyed stub.
  ~LauncherStub() { api_.setLauncher(nullptr); }
  std::vector<std::vector<std::string>> calls;

 private:
  FXWinAPI& api_;
};

using Args = std::vector<std::string>;

// Converts a path from UTF-8 to FXString's UTF-16 text, the form the API takes.
FXString pathText(const fs::path& p) { return FXString(icu::UnicodeString::fromUTF8(p.string())); }

// fxwinapi is the process-wide instance; create() must also return a fresh object, owned and
// deleted by the caller.
TEST(OsLayer, TheProcessWideObjectExists) {
  ASSERT_NE(fxwinapi, nullptr);
  std::unique_ptr<FXWinAPI> other(FXWinAPI::create());
  EXPECT_NE(other.get(), nullptr);
}

// The verb is matched without regard to case ("OPEN") and may be null, and empty parameters count
// as none. The launcher receives "xdg-open" followed by the target in UTF-8.
TEST(ShellExecute, OpenHandsTheAddressToTheLauncherAsOneArgument) {
  FXWinAPI api;
  LauncherStub stub(api);
  // Characters a shell would act on arrive untouched in one argument.
  EXPECT_EQ(api.shellExecute(nullptr, u"open", u"http://example.org/a b;rm -rf ~", nullptr, nullptr, 5), FXSE_SUCCESS);
  EXPECT_EQ(api.shellExecute(nullptr, nullptr, u"http://example.org/\u00e9", u"", nullptr, 5), FXSE_SUCCESS);
  EXPECT_EQ(api.shellExecute(nullptr, u"OPEN", u"/tmp/readme.txt", nullptr, nullptr, 5), FXSE_SUCCESS);
  ASSERT_EQ(stub.calls.size(), 3u);
  EXPECT_EQ(stub.calls[0], (Args{"xdg-open", "http://example.org/a b;rm -rf ~"}));
  // The UTF-8 bytes of the non-ASCII character in the second call.
  EXPECT_EQ(stub.calls[1], (Args{"xdg-open", "http://example.org/\xc3\xa9"}));
  EXPECT_EQ(stub.calls[2], (Args{"xdg-open", "/tmp/readme.txt"}));
}

// Only the open verb is accepted, and parameters are refused with FXSE_ERR_NOASSOC. A target that
// is empty, null or starts with '-', which the opener could read as an option, gives FXSE_ERR_FNF.
// None of these reach the launcher.
TEST(ShellExecute, RefusesWhatTheOpenerCannotTakeSafely) {
  FXWinAPI api;
  LauncherStub stub(api);
  EXPECT_EQ(api.shellExecute(nullptr, u"print", u"/tmp/a.txt", nullptr, nullptr, 5), FXSE_ERR_NOASSOC);
  EXPECT_EQ(api.shellExecute(nullptr, u"open", u"/bin/prog", u"--flag", nullptr, 5), FXSE_ERR_NOASSOC);
  EXPECT_EQ(api.shellExecute(nullptr, u"open", u"--help", nullptr, nullptr, 5), FXSE_ERR_FNF);
  EXPECT_EQ(api.shellExecute(nullptr, u"open", u"", nullptr, nullptr, 5), FXSE_ERR_FNF);
  EXPECT_EQ(api.shellExecute(nullptr, u"open", nullptr, nullptr, nullptr, 5), FXSE_ERR_FNF);
  EXPECT_TRUE(stub.calls.empty());
}

// A launcher answering false turns into a result of 32 or less, the failure range; the launcher is
// still called once.
TEST(ShellExecute, AFailingLauncherIsAFailure) {
  FXWinAPI api;
  LauncherStub stub(api, false);
  EXPECT_LE(api.shellExecute(nullptr, u"open", u"http://example.org/", nullptr, nullptr, 5), 32);
  EXPECT_EQ(stub.calls.size(), 1u);
}

// An existing help file is opened with xdg-open whatever the command and context, so both calls
// launch. The space in its name stays inside one argument.
TEST(WinHelp, OpensAnExistingHelpFile) {
  TempDir dir;
  fs::path help = dir.path() / "qv help.hlp";
  std::ofstream(help) << "help";
  FXWinAPI api;
  LauncherStub stub(api);
  FXString file = pathText(help);
  EXPECT_EQ(api.winHelp(nullptr, file.text(), FXHELP_CONTEXT, 17), 1);
  EXPECT_EQ(api.winHelp(nullptr, file.text(), FXHELP_FINDER, 0), 1);
  ASSERT_EQ(stub.calls.size(), 2u);
  EXPECT_EQ(stub.calls[0], (Args{"xdg-open", help.string()}));
}

// A missing or null file returns 0 and launches nothing. FXHELP_QUIT and FXHELP_SETPOPUP_POS
// return 1 without looking at the file.
TEST(WinHelp, MissingFilesAndBookkeepingCommandsLaunchNothing) {
  TempDir dir;
  FXWinAPI api;
  LauncherStub stub(api);
  FXString missing = pathText(dir.path() / "none.hlp");
  EXPECT_EQ(api.winHelp(nullptr, missing.text(), FXHELP_CONTEXT, 1), 0);
  EXPECT_EQ(api.winHelp(nullptr, u"qv-no-such-help-file.hlp", FXHELP_CONTEXT, 1), 0);
  EXPECT_EQ(api.winHelp(nullptr, nullptr, FXHELP_CONTEXT, 1), 0);
  EXPECT_EQ(api.winHelp(nullptr, missing.text(), FXHELP_QUIT, 0), 1);
  EXPECT_EQ(api.winHelp(nullptr, missing.text(), FXHELP_SETPOPUP_POS, 0), 1);
  EXPECT_TRUE(stub.calls.empty());
}

// osRunDetached returns once the child has started, so the test polls for up to 10 seconds for the
// file the child makes.
TEST(DefaultLauncher, StartsAProgramWithItsArgumentsAndDoesNotWait) {
  TempDir dir;
  fs::path made = dir.path() / "made by child";
  ASSERT_TRUE(osRunDetached({"touch", made.string()}));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(made) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(made));
}

// Returns false for an empty argv, a name not found on the search path, a missing path, and a file
// with execute rights that is not a program. The last case shows that a failed exec also reaches
// the caller, not only a failed lookup.
TEST(DefaultLauncher, ReportsProgramsThatCannotStart) {
  TempDir dir;
  fs::path notProgram = dir.path() / "data";
  std::ofstream(notProgram) << "not a program";
  fs::permissions(notProgram, fs::perms::owner_all);
  EXPECT_FALSE(osRunDetached({}));
  EXPECT_FALSE(osRunDetached({"qv-no-such-program"}));
  EXPECT_FALSE(osRunDetached({(dir.path() / "missing").string()}));
  EXPECT_FALSE(osRunDetached({notProgram.string()}));  // exec itself fails
}

// One getFullPathName case. filePart is the text the file-part pointer should point at, and it is
// null when the result ends in '/'.
struct PathCase {
  const char* name;
  const char16_t* input;
  const char* expected;
  const char* filePart;  // null: none
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << u8(c.input); }

class FullPathName : public ::testing::TestWithParam<PathCase> {};

// The result counts UTF-16 units without the terminator, so each é in NonAsciiFileName counts as
// one unit though it is two UTF-8 bytes.
TEST_P(FullPathName, ResolvesDotsLexically) {
  const PathCase& c = GetParam();
  FXWinAPI api;
  char16_t buffer[64];
  // part starts non-null, so a null part afterwards shows the call wrote nullptr.
  char16_t* part = buffer;
  FXuint n = api.getFullPathName(c.input, 64, buffer, &part);
  EXPECT_EQ(u8(buffer), c.expected);
  EXPECT_EQ(n, static_cast<FXuint>(icu::UnicodeString::fromUTF8(c.expected).length()));  // units, not bytes
  if (c.filePart)
    EXPECT_EQ(u8(part), c.filePart);
  else
    EXPECT_EQ(part, nullptr);
}

// Dots are resolved without asking the file system: "/a/b/../c" gives "/a/c", ".." above the root
// stays "/", and a trailing '/' is kept.
INSTANTIATE_TEST_SUITE_P(Paths, FullPathName,
                         ::testing::Values(PathCase{"ParentStepRemoved", u"/a/b/../c", "/a/c", "c"},
                                           PathCase{"DotsAndDoubleSlashesDropped", u"/a/./b//c/", "/a/b/c/", nullptr},
                                           PathCase{"ParentOfTheRootIsTheRoot", u"/..", "/", nullptr},
                                           PathCase{"Root", u"/", "/", nullptr},
                                           PathCase{"EndsWithParentStep", u"/a/b/..", "/a", "a"},
                                           PathCase{"PlainPathUnchanged", u"/proc/1/exe", "/proc/1/exe", "exe"},
                                           PathCase{"NonAsciiFileName", u"/d/\u00e9t\u00e9.txt", "/d/\u00e9t\u00e9.txt",
                                                    "\u00e9t\u00e9.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative input is joined to getcwd's folder, without a doubled slash when that folder is "/".
// The buffer holds exactly the result plus its terminator.
TEST(FullPathName, RelativePathsStartAtTheCurrentFolderAndSmallBuffersGetTheSize) {
  FXWinAPI api;
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  std::string expected = std::string(cwd) + "/sub/file.bin";
  if (std::string(cwd) == "/") expected = "/sub/file.bin";
  std::vector<char16_t> buffer(expected.size() + 1);
  char16_t* part = nullptr;
  EXPECT_EQ(api.getFullPathName(u"./sub/x/../file.bin", static_cast<FXuint>(buffer.size()), buffer.data(), &part),
            expected.size());
  EXPECT_EQ(u8(buffer.data()), expected);
  EXPECT_EQ(u8(part), "file.bin");
  // One unit short: nothing written, the size with the terminator returned.
  buffer.assign(buffer.size(), u'#');
  // A buffer of expected.size() units is one short of the terminator, so the call writes nothing
  // and returns expected.size() + 1; the '#' left in buffer[0] shows nothing was written.
  EXPECT_EQ(api.getFullPathName(u"sub/file.bin", static_cast<FXuint>(expected.size()), buffer.data(), nullptr),
            expected.size() + 1);
  EXPECT_EQ(buffer[0], u'#');
  // An empty or null input returns 0.
  EXPECT_EQ(api.getFullPathName(u"", 10, buffer.data(), nullptr), 0u);
  EXPECT_EQ(api.getFullPathName(nullptr, 10, buffer.data(), nullptr), 0u);
}

// ComputerFolderPath gives the host name and no icon, and a file gives its last path component.
// Zero comes back for a missing file, for FXSHGFI_PIDL, for a size one byte short of
// FXShellFileInfo and for a null info.
TEST(ShellFileInfo, DisplayNamesOfTheComputerAndOfFiles) {
  FXWinAPI api;
  FXShellFileInfo info;
  char host[256] = {};
  // gethostname need not terminate a truncated name, so the last byte is kept zero.
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_NE(api.shGetFileInfo(FXWinAPI::ComputerFolderPath, 0, &info, sizeof info, FXSHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(u8(info.displayName), host);
  EXPECT_EQ(info.icon, nullptr);

  TempDir dir;
  fs::path file = dir.path() / "volume.img";
  std::ofstream(file) << "x";
  FXString path = pathText(file);
  EXPECT_NE(api.shGetFileInfo(path.text(), 0, &info, sizeof info, FXSHGFI_DISPLAYNAME | FXSHGFI_ICON), 0u);
  EXPECT_EQ(u8(info.displayName), "volume.img");

  FXString missing = pathText(dir.path() / "missing");
  EXPECT_EQ(api.shGetFileInfo(missing.text(), 0, &info, sizeof info, FXSHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(api.shGetFileInfo(path.text(), 0, &info, sizeof info, FXSHGFI_PIDL), 0u);
  EXPECT_EQ(api.shGetFileInfo(path.text(), 0, &info, sizeof info - 1, FXSHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(api.shGetFileInfo(path.text(), 0, nullptr, sizeof info, FXSHGFI_DISPLAYNAME), 0u);
}

// Collects every entry of a process snapshot and closes the snapshot whenever it was created.
std::vector<FXProcessEntry> listProcesses(FXWinAPI& api) {
  std::vector<FXProcessEntry> out;
  FXSnapshot* snap = api.createToolhelp32Snapshot(FXTH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snap, nullptr);
  if (!snap) return out;
  FXProcessEntry e;
  for (FXint more = api.process32First(snap, &e); more; more = api.process32Next(snap, &e)) out.push_back(e);
  api.closeToolhelp32Snapshot(snap);
  return out;
}

// /proc/self/exe links to the running program's file.
std::string ownExecutable() { return fs::read_symlink("/proc/self/exe").string(); }

// Spawns sleep, then retries the walk every 10 ms for up to 10 seconds until the child's entry
// reads "sleep". The child is killed and reaped before any assertion, so a failing ASSERT leaves
// no process behind.
TEST(ProcessSnapshot, FindsThisProcessAndAChildOfIt) {
  FXWinAPI api;
  pid_t child = 0;
  char sleepName[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleepName, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);

  // The child may still be this program until it has exec'd.
  std::vector<FXProcessEntry> list;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const FXProcessEntry* mine = nullptr;
  const FXProcessEntry* theirs = nullptr;
  do {
    list = listProcesses(api);
    // Both pointers point into list, which is replaced each round, so they are reset before the
    // new scan.
    mine = theirs = nullptr;
    for (const FXProcessEntry& e : list) {
      if (e.processID == static_cast<FXuint>(::getpid())) mine = &e;
      if (e.processID == static_cast<FXuint>(child)) theirs = &e;
    }
    if (theirs && u8(theirs->exeFile) == "sleep") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(u8(mine->exeFile), fs::path(ownExecutable()).filename().string());
  EXPECT_EQ(mine->parentProcessID, static_cast<FXuint>(::getppid()));
  EXPECT_GE(mine->threads, 1u);
  // The walk fills in size with the record's own size.
  EXPECT_EQ(mine->size, sizeof(FXProcessEntry));
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(u8(theirs->exeFile), "sleep");
  EXPECT_EQ(theirs->parentProcessID, static_cast<FXuint>(::getpid()));
  // Process 1 is always there, whatever its name.
  bool init = false;
  for (const FXProcessEntry& e : list) init = init || e.processID == 1;
  EXPECT_TRUE(init);
}

// A record whose size is one byte short is refused, and a full walk finds at least two processes.
// Past the end, process32Next keeps returning 0, while process32First restarts the walk. A process
// snapshot holds no modules, and a null snapshot gives 0.
TEST(ProcessSnapshot, WalkEndsAndRecordSizeIsChecked) {
  FXWinAPI api;
  FXSnapshot* snap = api.createToolhelp32Snapshot(FXTH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snap, nullptr);
  FXProcessEntry small;
  small.size = sizeof(FXProcessEntry) - 1;
  EXPECT_EQ(api.process32First(snap, &small), 0);
  FXProcessEntry e;
  size_t count = 0;
  for (FXint more = api.process32First(snap, &e); more; more = api.process32Next(snap, &e)) ++count;
  EXPECT_GE(count, 2u);
  EXPECT_EQ(api.process32Next(snap, &e), 0);   // stays at the end
  EXPECT_EQ(api.process32First(snap, &e), 1);  // and starts again
  FXModuleEntry m;
  EXPECT_EQ(api.module32First(snap, &m), 0);  // a process snapshot holds no modules
  api.closeToolhelp32Snapshot(snap);
  EXPECT_EQ(api.process32First(nullptr, &e), 0);
}

// A process that ends between the walk's listing and its read of the
// process's stat file is passed over: the walk goes on, throws nothing and
// keeps no descriptor open.
TEST(ProcessSnapshot, AProcessEndingWhileItIsReadIsPassedOver) {
  FXWinAPI api;
  const int descriptors = open_descriptor_count();
  std::vector<FXProcessEntry> list;
  {
    process_ending_mid_read child("stat");
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.ready());
    ASSERT_NO_THROW(list = listProcesses(api));
    EXPECT_TRUE(child.ended_mid_read()) << "the walk did not read the child's stat file";
    // The ended child must not appear in the list.
    for (const FXProcessEntry& e : list) EXPECT_NE(e.processID, static_cast<FXuint>(child.pid()));
  }
  bool mine = false;
  for (const FXProcessEntry& e : list) mine = mine || e.processID == static_cast<FXuint>(::getpid());
  EXPECT_TRUE(mine) << "the walk went on after the process that ended";
  EXPECT_EQ(open_descriptor_count(), descriptors);
}

// A pid of 0 means the calling process, so both loop rounds must give this program's path as
// exePath and its file name as module.
TEST(ModuleSnapshot, MainModuleOfAProcess) {
  FXWinAPI api;
  for (FXuint pid : {0u, static_cast<FXuint>(::getpid())}) {
    FXSnapshot* snap = api.createToolhelp32Snapshot(FXTH32CS_SNAPMODULE, pid);
    ASSERT_NE(snap, nullptr);
    FXModuleEntry m;
    ASSERT_EQ(api.module32First(snap, &m), 1);
    EXPECT_EQ(m.processID, static_cast<FXuint>(::getpid()));
    EXPECT_EQ(u8(m.exePath), ownExecutable());
    EXPECT_EQ(u8(m.module), fs::path(ownExecutable()).filename().string());
    api.closeToolhelp32Snapshot(snap);
  }
  // A process that is gone has no module to show.
  pid_t child = ::fork();
  // The child leaves with _exit at once, so no test code or exit handlers run in it.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The reaped child's snapshot still opens, but module32First finds nothing in it.
  FXSnapshot* gone = api.createToolhelp32Snapshot(FXTH32CS_SNAPMODULE, static_cast<FXuint>(child));
  ASSERT_NE(gone, nullptr);
  FXModuleEntry m;
  EXPECT_EQ(api.module32First(gone, &m), 0);
  api.closeToolhelp32Snapshot(gone);
}

// sendMessage and sendNotifyMessage take any handle and message number and answer 0.
TEST(NativeMessages, AnswerZero) {
  FXWinAPI api;
  int dummy = 0;
  EXPECT_EQ(api.sendMessage(&dummy, 0x7F, 1, 0), 0);
  EXPECT_EQ(api.sendNotifyMessage(&dummy, 0x400, 1, 0), 0);
}

}  // namespace
