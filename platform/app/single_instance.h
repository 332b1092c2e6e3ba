// One running copy per application key and X screen, between processes
// of the same user: a start on another display (or another screen of it)
// could not see the window the running copy brings forward, and runs as a
// copy of its own there.
//
// A starting copy takes the start lock, an flock on "<key>.lock" in the
// user's runtime folder, and holds it until it listens on the Unix-domain
// socket "<key>.socket" beside it; so a copy that starts while another is
// still starting waits until the first one can be asked.  The question is
// the connection itself: the running copy reads nothing from the asker and
// answers same-user peers (checked with SO_PEERCRED) with one line, the
// decimal X window id it brought to the front, or 0 to let the asker run
// as a copy of its own.  Nothing the other process sends is ever used as
// an address or as code, and the asker only ever reads a number; which
// process answered, the asker learns from the kernel (SO_PEERCRED again).
//
// Every wait is bounded: a first copy that hangs while starting (holding
// the lock) or while running (not answering) cannot keep a second start
// waiting for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

struct single_instance_limits {
  // How long a start waits for another starting copy to release the lock.
  std::chrono::milliseconds lockWait{5000};
  // How long a start waits for the running copy's answer.
  std::chrono::milliseconds replyWait{5000};
};

class single_instance {
 public:
  enum class answer {
    none,    // no copy is running (no socket, or a stale one)
    window,  // the running copy answered with a window it brought forward
    zero,    // the running copy answered 0: this copy runs on its own
    silent,  // a copy is there but gave no usable answer in time
  };

  // `folder` holds the lock file and the socket; empty: unusable.
  single_instance(std::string key, std::string folder, single_instance_limits limits = {});
  ~single_instance();
  single_instance(const single_instance&) = delete;
  single_instance& operator=(const single_instance&) = delete;

  // The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute
  // folder of this user that nobody else may enter, else a folder of the
  // same kind made under /tmp; empty when neither can be had.
  static std::string runtime_folder();
  // A key names files: not empty, no '/', not "." or "..".
  static bool valid_key(const std::string& key);

  // The key and folder are good and the socket path fits an address.
  bool usable() const { return usable_; }
  const std::string& lock_path() const { return lockPath_; }
  const std::string& socket_path() const { return socketPath_; }

  // Takes the start lock, waiting at most limits.lockWait; false when it
  // timed out or cannot be had at all.
  bool lock();
  bool locked() const { return lockFd_ >= 0 && locked_; }
  void unlock();

  // Asks a running copy; `window` receives its answer when it is a window,
  // and `runner` (when given) the running copy's process id then, as the
  // kernel gives it for the socket's listener (SO_PEERCRED).
  answer ask(std::uint64_t& window, pid_t* runner = nullptr) const;

  // Listens on the socket (with the start lock held, so that no other
  // start is between its look and its listen).  A stale socket file is
  // replaced; a live one, another copy's, is left alone and false returned.
  bool listen();
  // The listening socket, -1 when not listening.
  int listener() const { return listenFd_; }
  // Accepts every pending connection: a peer of this user gets respond()'s
  // value as the answer, any other peer is closed unanswered and respond()
  // is not called for it.  Returns how many peers were answered.
  int serve(const std::function<std::uint64_t()>& respond);
  // Stops listening and removes the socket file when it is still ours.
  void close();

 private:
  std::string key_;
  std::string folder_;
  std::string lockPath_;
  std::string socketPath_;
  single_instance_limits limits_;
  bool usable_ = false;
  int lockFd_ = -1;
  bool locked_ = false;
  int listenFd_ = -1;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
};

// True when the peer of a connected Unix-domain socket runs as this
// process's effective user; `pid` (when given) receives the peer's process
// id then.
bool same_user_peer(int fd, pid_t* pid = nullptr);
// The check itself, apart from the socket.
inline bool same_user(uid_t peer, uid_t self) { return peer == self; }

// Parses an answer line: decimal digits and a line feed, at most 20 digits,
// no overflow.  False for anything else.
bool parse_instance_answer(const std::string& text, std::uint64_t& value);

// The X screen an X display name ("host:display.screen") names, written
// the same for every way of naming it (":0" and "unix:0.0" are ":0.0") and
// fit for a file name; empty for an empty name.
std::string display_scope(const std::string& displayName);
// The name of the single-instance lock and socket of `key` on the screen
// `displayName` names: "<key>@<screen>", or the key alone without a name.
std::string instance_name(const std::string& key, const std::string& displayName);
