// The single-instance protocol between two starts, without a display: two
// single_instance objects in one process lock and talk exactly as two
// processes would (flock locks belong to open files, not to processes).
#include "platform/app/single_instance.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using answer = single_instance::answer;

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qv-instance-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // The limits of a start whose giving up a test times.
  static single_instance_limits quick() {
    single_instance_limits limits;
    limits.lockWait = 300ms;
    limits.replyWait = 300ms;
    return limits;
  }
  // The limits of a start that a test sees get what the other side does:
  // an answer, a refusal or a lock given up comes in time on a machine busy
  // with other work too.
  static single_instance_limits patient() {
    single_instance_limits limits;
    limits.lockWait = 20s;
    limits.replyWait = 20s;
    return limits;
  }

  // Serves the listener of `first` from a thread until told to stop.
  struct Server {
    single_instance& first;
    std::uint64_t reply;
    std::atomic<int> asked{0};
    std::atomic<bool> stop{false};
    std::thread thread;
    Server(single_instance& f, std::uint64_t r) : first(f), reply(r) {
      thread = std::thread([this] {
        while (!stop) {
          pollfd p{first.listener(), POLLIN, 0};
          if (::poll(&p, 1, 20) > 0)
            first.serve([this] {
              ++asked;
              return reply;
            });
        }
      });
    }
    ~Server() {
      stop = true;
      thread.join();
    }
  };

  std::string folder;
};

}  // namespace

TEST_F(SingleInstanceTest, NoRunningCopyLetsTheStartGoOn) {
  single_instance start("APPKEY", folder, quick());
  ASSERT_TRUE(start.usable());
  ASSERT_TRUE(start.lock());
  std::uint64_t window = 99;
  EXPECT_EQ(start.ask(window), answer::none);
  EXPECT_EQ(window, 99u);
  EXPECT_TRUE(start.listen());
  EXPECT_TRUE(fs::exists(start.socket_path()));
  start.close();
  EXPECT_FALSE(fs::exists(start.socket_path()));
}

struct ReplyCase {
  const char* name;
  std::uint64_t reply;
  answer expected;
};

class SingleInstanceReplyTest : public SingleInstanceTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SingleInstanceReplyTest, RunningCopyAnswersTheSecondStart) {
  const ReplyCase& c = GetParam();
  single_instance first("APPKEY", folder, patient());
  ASSERT_TRUE(first.lock());
  ASSERT_TRUE(first.listen());
  first.unlock();
  Server server(first, c.reply);

  single_instance second("APPKEY", folder, patient());
  ASSERT_TRUE(second.lock());
  std::uint64_t window = 0;
  pid_t runner = -1;
  EXPECT_EQ(second.ask(window, &runner), c.expected);
  if (c.expected == answer::window) {
    EXPECT_EQ(window, c.reply);
    // The process that listens: this one.
    EXPECT_EQ(runner, ::getpid());
  } else {
    EXPECT_EQ(runner, -1);
  }
  EXPECT_EQ(server.asked.load(), 1);
  // A copy that runs on its own does not take the running copy's socket.
  EXPECT_FALSE(second.listen());
  second.close();
  EXPECT_TRUE(fs::exists(first.socket_path()));
}

INSTANTIATE_TEST_SUITE_P(Replies, SingleInstanceReplyTest,
                         ::testing::Values(ReplyCase{"WindowId", 0x2a00007, answer::window},
                                           ReplyCase{"LargestId", UINT64_MAX, answer::window},
                                           ReplyCase{"Zero", 0, answer::zero}),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(SingleInstanceTest, StartWhileTheFirstIsStartingWaitsForIt) {
  single_instance first("APPKEY", folder);
  ASSERT_TRUE(first.lock());
  std::atomic<bool> listening{false};
  // Taken before the first copy can go on: whenever the second one starts
  // asking, the lock comes no sooner than the first copy gives it up.
  const auto before = std::chrono::steady_clock::now();
  std::thread starter([&] {
    // Still starting: the window does not exist yet.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(first.listen());
    listening = true;
    first.unlock();
  });

  single_instance second("APPKEY", folder, patient());
  ASSERT_TRUE(second.lock());
  EXPECT_GE(std::chrono::steady_clock::now() - before, 250ms);
  EXPECT_TRUE(listening.load());
  starter.join();

  Server server(first, 1234);
  std::uint64_t window = 0;
  EXPECT_EQ(second.ask(window), answer::window);
  EXPECT_EQ(window, 1234u);
}

TEST_F(SingleInstanceTest, FirstCopyHungWhileStartingDoesNotBlockForEver) {
  single_instance first("APPKEY", folder);
  ASSERT_TRUE(first.lock());  // and never lets go

  single_instance second("APPKEY", folder, quick());
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.lock());
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 3s);
  EXPECT_FALSE(second.locked());
}

TEST_F(SingleInstanceTest, RunningCopyThatDoesNotAnswerIsGivenUpOn) {
  single_instance first("APPKEY", folder);
  ASSERT_TRUE(first.lock());
  ASSERT_TRUE(first.listen());  // but its GUI never serves the socket
  first.unlock();

  single_instance second("APPKEY", folder, quick());
  ASSERT_TRUE(second.lock());
  std::uint64_t window = 0;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(second.ask(window), answer::silent);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
}

TEST_F(SingleInstanceTest, StaleSocketOfAnEndedCopyIsReplaced) {
  single_instance start("APPKEY", folder, quick());
  {
    // A copy that ended without removing its socket: the file stays,
    // nobody listens on it.
    const int crashed = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, start.socket_path().c_str());
    ASSERT_EQ(::bind(crashed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(crashed, 1), 0);
    ::close(crashed);
  }
  ASSERT_TRUE(fs::exists(start.socket_path()));
  ASSERT_TRUE(start.lock());
  std::uint64_t window = 0;
  EXPECT_EQ(start.ask(window), answer::none);
  EXPECT_TRUE(start.listen());
  Server server(start, 77);
  single_instance later("APPKEY", folder, patient());
  EXPECT_EQ(later.ask(window), answer::window);
  EXPECT_EQ(window, 77u);
}

TEST_F(SingleInstanceTest, CloseLeavesASocketItDidNotMake) {
  single_instance first("APPKEY", folder);
  ASSERT_TRUE(first.lock());
  ASSERT_TRUE(first.listen());
  // Another copy replaced the file meanwhile.
  fs::remove(first.socket_path());
  {
    std::FILE* f = std::fopen(first.socket_path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  first.close();
  EXPECT_TRUE(fs::exists(first.socket_path()));
}

// What a running copy may send back: only a plain decimal number counts.
struct AnswerCase {
  const char* name;
  std::string text;
  bool valid;
  std::uint64_t value;
};

class InstanceAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(InstanceAnswerTest, OnlyADecimalLineIsAnAnswer) {
  const AnswerCase& c = GetParam();
  std::uint64_t value = 4242;
  EXPECT_EQ(parse_instance_answer(c.text, value), c.valid);
  EXPECT_EQ(value, c.valid ? c.value : 4242u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InstanceAnswerTest,
    ::testing::Values(AnswerCase{"Window", "44040199\n", true, 44040199}, AnswerCase{"Zero", "0\n", true, 0},
                      AnswerCase{"Largest", "18446744073709551615\n", true, UINT64_MAX},
                      AnswerCase{"Overflow", "18446744073709551616\n", false, 0},
                      AnswerCase{"TooLong", "000000000000000000001\n", false, 0}, AnswerCase{"Empty", "", false, 0},
                      AnswerCase{"OnlyNewline", "\n", false, 0}, AnswerCase{"NoNewline", "123", false, 0},
                      AnswerCase{"Negative", "-5\n", false, 0}, AnswerCase{"Hexadecimal", "0x2a\n", false, 0},
                      AnswerCase{"Trailing", "12 \n", false, 0}, AnswerCase{"TwoLines", "1\n2\n", false, 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// A server that answers with raw bytes of the test's choosing.
TEST_F(SingleInstanceTest, GarbageFromTheRunningCopyIsNoAnswer) {
  single_instance start("APPKEY", folder, patient());
  ASSERT_TRUE(start.usable());
  const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, start.socket_path().c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  std::thread reply([&] {
    const int c = ::accept(server, nullptr, nullptr);
    const char garbage[] =
        "\x7f"
        "ELF\x02\x01\x01 code";
    [[maybe_unused]] auto sent = ::send(c, garbage, sizeof garbage - 1, MSG_NOSIGNAL);
    ::close(c);
  });
  std::uint64_t window = 0;
  EXPECT_EQ(start.ask(window), answer::silent);
  EXPECT_EQ(window, 0u);
  reply.join();
  ::close(server);
}

struct KeyCase {
  const char* name;
  std::string key;
  bool valid;   // names a file in the folder
  bool usable;  // and its socket path fits an address
};

class InstanceKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(InstanceKeyTest, KeysThatWouldLeaveTheFolderAreRefused) {
  EXPECT_EQ(single_instance::valid_key(GetParam().key), GetParam().valid);
  single_instance start(GetParam().key, "/tmp");
  EXPECT_EQ(start.usable(), GetParam().usable);
  if (!start.usable()) {
    EXPECT_FALSE(start.lock());
    std::uint64_t window = 0;
    EXPECT_EQ(start.ask(window), answer::none);
    EXPECT_FALSE(start.listen());
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, InstanceKeyTest,
                         ::testing::Values(KeyCase{"Plain", "KELVANDRIX", true, true},
                                           KeyCase{"Empty", "", false, false}, KeyCase{"Dot", ".", false, false},
                                           KeyCase{"DotDot", "..", false, false}, KeyCase{"Slash", "a/b", false, false},
                                           KeyCase{"TooLongForAnAddress", std::string(120, 'k'), true, false}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// The running copy a start reaches is the one on the same X screen: every
// way of naming a screen gives one name, other screens and displays others.
struct ScopeCase {
  const char* name;
  std::string display;
  std::string instance;
};

class InstanceScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(InstanceScopeTest, TheInstanceIsNamedAfterTheScreen) {
  const std::string name = instance_name("KELVANDRIX", GetParam().display);
  EXPECT_EQ(name, GetParam().instance);
  EXPECT_TRUE(single_instance::valid_key(name));
}

INSTANTIATE_TEST_SUITE_P(Displays, InstanceScopeTest,
                         ::testing::Values(ScopeCase{"DisplayAlone", ":0", "KELVANDRIX@:0.0"},
                                           ScopeCase{"WithItsFirstScreen", ":0.0", "KELVANDRIX@:0.0"},
                                           ScopeCase{"LocalConnectionNamed", "unix:0.0", "KELVANDRIX@:0.0"},
                                           ScopeCase{"AnotherScreen", ":0.1", "KELVANDRIX@:0.1"},
                                           ScopeCase{"AnotherDisplay", ":12", "KELVANDRIX@:12.0"},
                                           ScopeCase{"AnotherHost", "station:1", "KELVANDRIX@station:1.0"},
                                           ScopeCase{"NoFolderInTheName", "../x/y:1", "KELVANDRIX@.._x_y:1.0"},
                                           ScopeCase{"NoDisplay", "", "KELVANDRIX"}),
                         [](const ::testing::TestParamInfo<ScopeCase>& info) { return info.param.name; });

TEST_F(SingleInstanceTest, RuntimeFolderIsPrivate) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  // A folder others may enter is not used: the private one under /tmp is.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  const std::string open = single_instance::runtime_folder();
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  const std::string good = single_instance::runtime_folder();
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(good, folder);
  EXPECT_NE(open, folder);
  if (!open.empty()) {
    struct stat st {};
    ASSERT_EQ(::lstat(open.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
}

TEST(SameUserCheck, ComparesTheUsers) {
  EXPECT_TRUE(same_user(1000, 1000));
  EXPECT_FALSE(same_user(1001, 1000));
  EXPECT_FALSE(same_user(0, 1000));
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(same_user_peer(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(same_user_peer(-1));
}

// Peers of another user, in both directions.  Needs root to run a process
// as another user; the folder is opened up for it (a careless runtime
// folder), so that only the peer check stands in the way.
class ForeignUserTest : public SingleInstanceTest {
 protected:
  static constexpr uid_t nobody = 65534;
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    SingleInstanceTest::SetUp();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  }
  static void becomeNobody() {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
  }
};

TEST_F(ForeignUserTest, PeerOfAnotherUserIsNotAnswered) {
  single_instance first("APPKEY", folder);
  ASSERT_TRUE(first.lock());
  ASSERT_TRUE(first.listen());
  ASSERT_EQ(::chmod(first.socket_path().c_str(), 0666), 0);
  const std::string path = first.socket_path();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    becomeNobody();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) ::_exit(5);
    char buffer[32];
    // Closed without a byte: refused.
    ::_exit(::read(fd, buffer, sizeof buffer) == 0 ? 0 : 6);
  }
  int asked = 0;
  pollfd p{first.listener(), POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, 3000), 0);
  EXPECT_EQ(first.serve([&] {
    ++asked;
    return std::uint64_t{55};
  }),
            0);
  EXPECT_EQ(asked, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ForeignUserTest, RunningCopyOfAnotherUserIsNotBelieved) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string f = folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    becomeNobody();
    single_instance foreign("APPKEY", f);
    // Its own folder check would refuse ours; listen directly.
    if (!foreign.lock() || !foreign.listen()) ::_exit(4);
    ::chmod(foreign.socket_path().c_str(), 0666);
    [[maybe_unused]] auto w = ::write(ready[1], "r", 1);
    pollfd p{foreign.listener(), POLLIN, 0};
    if (::poll(&p, 1, 5000) > 0) foreign.serve([] { return std::uint64_t{4321}; });
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  single_instance start("APPKEY", folder, patient());
  std::uint64_t window = 0;
  EXPECT_EQ(start.ask(window), answer::silent);
  EXPECT_EQ(window, 0u);
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}
