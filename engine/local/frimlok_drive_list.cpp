// The drives named by FRIMLOK_DISKS, with the options an entry may carry
// after '?', and the opening of one drive (an image file or a block device).
#include "engine/local/frimlok_internal.h"

#include <cstdio>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frimlok_internal {

namespace {

constexpr uint32_t highest_bios_number = 0xFF;

// The sector sizes a drive may have: the engine's sector buffers and the
// partition table walker take whole 512-byte tables from a sector.
constexpr uint32_t smallest_sector_size = 512;
constexpr uint32_t largest_sector_size = 64 * 1024;

// An entry that is not made a drive is named with the reason; the drives
// after it are numbered as if it were not listed.
void complain(const std::string& entry, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s; the entry is left out\n", disks_variable, entry.c_str(), reason.c_str());
}

std::optional<uint32_t> parse_u32(std::string_view text, uint32_t low, uint32_t high) {
  const auto v = parse_number(text);
  if (!v || *v < low || *v > high) return std::nullopt;
  return uint32_t(*v);
}

std::optional<uint32_t> parse_sector_size(std::string_view text) {
  const auto v = parse_u32(text, smallest_sector_size, largest_sector_size);
  if (!v || (*v & (*v - 1)) != 0) return std::nullopt;
  return v;
}

bool parse_bad_list(std::string_view text, std::vector<sector_range>& out) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const std::size_t dash = item.find('-');
    const auto first = parse_number(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parse_number(item.substr(dash + 1));
    if (!first || !last || *last < *first) return false;
    out.push_back({*first, *last});
  }
  return !out.empty();
}

// Parses "a=1&b&c=2"; on a bad option names it in error.
bool parse_options(std::string_view text, entry_options& options, std::string& error) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view option = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (option.empty()) continue;
    const std::size_t eq = option.find('=');
    const std::string_view key = option.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : option.substr(eq + 1);
    bool ok = true;
    std::string why;
    if (key == "ro" && eq == std::string_view::npos) {
      options.read_only = true;
    } else if (key == "sector") {
      ok = bool(options.sector_size = parse_sector_size(value));
      why = ": a sector size is a power of two from 512 to 65536";
    } else if (key == "heads") {
      ok = bool(options.heads = parse_u32(value, 1, std::numeric_limits<uint32_t>::max()));
    } else if (key == "spt") {
      ok = bool(options.sectors_per_track = parse_u32(value, 1, std::numeric_limits<uint32_t>::max()));
    } else if (key == "bios") {
      ok = bool(options.bios_number = parse_u32(value, 0, highest_bios_number));
    } else if (key == "bad") {
      ok = parse_bad_list(value, options.bad);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "bad option '" + std::string(option) + "'" + why;
      return false;
    }
  }
  return true;
}

std::string last_component(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An image file whose mode lets nobody write it: root may open it for
// writing all the same, but its owner has said it is not to be changed.
bool file_without_write_permission(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// What an entry that is neither a file nor a block device is, for the line
// that leaves it out.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a character device";  // all that is left once links are followed
}

// Opens again what place (an O_PATH descriptor) names: the same file, even
// when another one has been put at its path since.
int reopen(int place, int flags) {
  return ::open(("/proc/self/fd/" + std::to_string(place)).c_str(), flags | O_CLOEXEC);
}

// The write locks this process holds, one for each file it has open for
// writing, however many drive entries lock that file: flock(2) sets two
// open file descriptions of one file against each other even inside one
// process, so a second entry (a rescan made while the old entries still
// live, two partitions of one disk locking its whole disk's node) shares
// the lock instead of meeting it. Each lock is kept through a descriptor of
// its own, so that it outlasts the entry that took it.
struct held_lock {
  int fd = -1;
  uint32_t users = 0;
};

std::mutex write_locks_guard;
std::map<file_identity, held_lock>& write_locks() {
  static std::map<file_identity, held_lock> locks;
  return locks;
}

enum class write_lock_outcome { held, held_elsewhere, failed };

// Takes the write lock of the file open as fd (which this call owns), or
// shares the one this process holds on it already. A lock that cannot be
// had for any other reason than another holder fails: such a drive is not
// written either, as nothing would keep another copy from writing it too.
write_lock_outcome take_write_lock(int fd, drive_entry& drive) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return write_lock_outcome::failed;
  }
  const file_identity file{st.st_dev, st.st_ino};
  std::lock_guard<std::mutex> guard(write_locks_guard);
  auto& locks = write_locks();
  if (const auto it = locks.find(file); it != locks.end()) {
    ::close(fd);
    ++it->second.users;
    drive.write_locks.push_back(file);
    return write_lock_outcome::held;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool conflict = errno == EWOULDBLOCK;
    ::close(fd);
    return conflict ? write_lock_outcome::held_elsewhere : write_lock_outcome::failed;
  }
  locks.emplace(file, held_lock{fd, 1});
  drive.write_locks.push_back(file);
  return write_lock_outcome::held;
}

void release_write_locks(drive_entry& drive) {
  for (const file_identity& file : drive.write_locks) release_write_lock(file);
  drive.write_locks.clear();
}

// Takes every lock that stands for the drive open as fd: its own file or
// node's, and those its store names (the whole disk of a partition, the
// backing file of a loop device), so that a writer of any name of the disk
// meets it. A path that no longer exists names nothing another program
// could lock either. Either every lock is held, or none.
write_lock_outcome take_write_locks(int fd, drive_entry& drive) {
  write_lock_outcome outcome = take_write_lock(::fcntl(fd, F_DUPFD_CLOEXEC, 0), drive);
  for (const std::string& path : drive.store.lock_paths) {
    if (outcome != write_lock_outcome::held) break;
    const int lock_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lock_fd < 0 && errno == ENOENT) continue;
    outcome = lock_fd < 0 ? write_lock_outcome::failed : take_write_lock(lock_fd, drive);
  }
  if (outcome != write_lock_outcome::held) release_write_locks(drive);
  return outcome;
}

// The bytes an open drive holds; nothing when its size cannot be had.
std::optional<uint64_t> drive_bytes(int fd, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return uint64_t(st.st_size);
  uint64_t bytes = 0;
  if (S_ISBLK(st.st_mode) && ::ioctl(fd, BLKGETSIZE64, &bytes) == 0) return bytes;
  return std::nullopt;
}

// The writable drive among listed that keeps some of store's bytes, as its
// index (from 1), or 0.
uint32_t writable_drive_over(const drive_store& store, const std::vector<std::shared_ptr<drive_entry>>& listed) {
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i]->writable && listed[i]->store.overlaps(store)) return uint32_t(i + 1);
  return 0;
}

// Opens the drive for reading and writing, or only for reading when that
// fails, read_only is asked, the file's mode forbids writing, a drive listed
// before keeps the same sectors writable, or the write locks cannot be had:
// another writer (another copy of the program, a partitioning tool,
// `flock`, or this copy through another name of the disk) may write the
// disk at any time, and sectors kept here from before would then overwrite
// what it wrote. Returns the descriptor or -1 with errno set; the drive's
// store (which only a writable drive's later entries are checked against)
// is set from what was opened for writing. place is the drive's file or
// node opened as O_PATH, st what fstat says of it.
int open_drive(int place, const struct stat& st, bool read_only,
               const std::vector<std::shared_ptr<drive_entry>>& listed, drive_entry& drive) {
  drive.writable = false;
  if (!read_only && !file_without_write_permission(st)) {
    const int fd = reopen(place, O_RDWR);
    struct stat opened {};
    std::optional<uint64_t> bytes;
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && (bytes = drive_bytes(fd, opened))) {
      drive.store = store_of(opened, *bytes);
      drive.same_as = writable_drive_over(drive.store, listed);
      const write_lock_outcome lock = drive.same_as ? write_lock_outcome::failed : take_write_locks(fd, drive);
      if (lock == write_lock_outcome::held) {
        drive.writable = true;
        return fd;
      }
      drive.held_elsewhere = lock == write_lock_outcome::held_elsewhere;
    }
    if (fd >= 0) ::close(fd);
  }
  return reopen(place, O_RDONLY);
}

// Gives each read-only drive of the scan the writable drives over some of
// its bytes, wherever they are listed: a write through one of them changes
// what the read-only drive reads. A drive opened only for reading gets its
// store here.
void name_shared_drives(const std::vector<std::shared_ptr<drive_entry>>& drives) {
  for (const std::shared_ptr<drive_entry>& reader : drives) {
    if (reader->writable) continue;
    if (reader->store.end_byte == 0) {
      struct stat st {};
      std::optional<uint64_t> bytes;
      if (::fstat(reader->fd, &st) != 0 || !(bytes = drive_bytes(reader->fd, st))) continue;
      reader->store = store_of(st, *bytes);
    }
    for (std::size_t i = 0; i < drives.size(); ++i) {
      const drive_entry& writer = *drives[i];
      if (!writer.writable || !writer.store.overlaps(reader->store)) continue;
      const int64_t offset = int64_t(reader->store.first_byte) - int64_t(writer.store.first_byte);
      reader->shared.push_back({uint32_t(i + 1), offset});
    }
  }
}

}  // namespace

void release_write_lock(const file_identity& file) {
  std::lock_guard<std::mutex> guard(write_locks_guard);
  auto& locks = write_locks();
  const auto it = locks.find(file);
  if (it == locks.end() || --it->second.users > 0) return;
  // The lock's descriptor shares its open file with the entry that took
  // it, which may stay open (read-only) after this.
  ::flock(it->second.fd, LOCK_UN);
  ::close(it->second.fd);
  locks.erase(it);
}

std::optional<uint64_t> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    if (value > (std::numeric_limits<uint64_t>::max() - uint64_t(digit)) / uint64_t(base)) return std::nullopt;
    value = value * uint64_t(base) + uint64_t(digit);
  }
  return value;
}

std::shared_ptr<drive_entry> make_drive(const std::string& path, const entry_options& options,
                                        const std::vector<std::shared_ptr<drive_entry>>& listed, std::string& reason) {
  auto drive = std::make_shared<drive_entry>();
  drive->path = path;
  drive->name = last_component(path);
  // The entry is looked at through a descriptor that only names it
  // (O_PATH): opening a FIFO would wait for its other end, and a character
  // device may act on being opened. Only a file or a block device is opened
  // for its bytes, and through that descriptor, so that nothing put at the
  // path in the meantime is opened instead.
  const int place = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  struct stat st {};
  if (place < 0 || ::fstat(place, &st) != 0) {
    reason = std::strerror(errno);
    if (place >= 0) ::close(place);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    ::close(place);
    reason = std::string("it is ") + kind_of(st.st_mode) + ", not a file or block device";
    return nullptr;
  }
  drive->fd = open_drive(place, st, options.read_only, listed, *drive);
  const int open_error = errno;
  ::close(place);
  if (drive->fd < 0) {
    reason = std::strerror(open_error);
    return nullptr;
  }
  if (::fstat(drive->fd, &st) != 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  uint64_t bytes = 0;
  if (S_ISBLK(st.st_mode)) {
    drive->block_device = true;
    drive->device = st.st_rdev;
    if (::ioctl(drive->fd, BLKGETSIZE64, &bytes) != 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
    // The kernel lets a read-only device (a write-protected medium, a loop
    // device set up read-only) be opened for writing and fails each write:
    // such a drive is read-only all the same.
    int read_only_device = 0;
    if (::ioctl(drive->fd, BLKROGET, &read_only_device) != 0 || read_only_device) {
      drive->writable = false;
      // Nobody writes it: its locks would only turn other readers away.
      release_write_locks(*drive);
    }
    int logical = 0;
    if (::ioctl(drive->fd, BLKSSZGET, &logical) == 0 && logical > 0) drive->sector_size = uint32_t(logical);
    drive->model = read_first_line(std::string(sys_block_dir) + "/" + drive->name + "/device/model");
  } else {
    bytes = uint64_t(st.st_size);
  }
  if (options.sector_size) drive->sector_size = *options.sector_size;
  if (options.heads) drive->heads = *options.heads;
  if (options.sectors_per_track) drive->sectors_per_track = *options.sectors_per_track;
  if (options.bios_number) drive->bios_number = *options.bios_number;
  drive->bad = options.bad;
  drive->sector_count = bytes / drive->sector_size;
  // A drive is its whole sectors: a partial last one is not part of it.
  if (drive->sector_count == 0) {
    reason =
        "it holds " + std::to_string(bytes) + " bytes, less than one sector of " + std::to_string(drive->sector_size);
    return nullptr;
  }
  return drive;
}

std::vector<std::shared_ptr<drive_entry>> drives_from_list(const std::string& list) {
  std::vector<std::shared_ptr<drive_entry>> drives;
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(begin, end - begin);
    begin = end + 1;
    if (entry.empty()) continue;
    const std::size_t question = entry.find('?');
    const std::string path = entry.substr(0, question);
    entry_options options;
    std::string reason;
    if (question != std::string::npos &&
        !parse_options(std::string_view(entry).substr(question + 1), options, reason)) {
      complain(entry, reason);
      continue;
    }
    if (auto drive = make_drive(path, options, drives, reason))
      drives.push_back(std::move(drive));
    else
      complain(path, reason);
  }
  name_shared_drives(drives);
  return drives;
}

}  // namespace frimlok_internal
