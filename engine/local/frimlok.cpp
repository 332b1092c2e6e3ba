#include "engine/local/frimlok.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* disks_variable = "FRIMLOK_DISKS";
constexpr const char* sys_block_dir = "/sys/block";
constexpr const char* sys_dev_block_dir = "/sys/dev/block";
constexpr const char* mountinfo_path = "/proc/self/mountinfo";
constexpr const char* labels_dir = "/dev/disk/by-label";
// The unit of a partition's start and size under /sys, whatever the drive's
// sector size.
constexpr uint64_t sys_sector_bytes = 512;
// The numbers given to test volumes that do not bring their own.
constexpr uint32_t first_test_volume_number = 0xFFF00001;
constexpr uint32_t default_sector_size = 512;
constexpr uint32_t default_heads = 255;
constexpr uint32_t default_sectors_per_track = 63;
constexpr uint32_t max_bios_cylinder = 1023;
constexpr uint32_t max_bios_sectors_per_track = 63;
constexpr uint32_t max_bios_heads = 256;
constexpr uint32_t highest_bios_number = 0xFF;
// Letters C..Z (bit 2 = C).
constexpr uint32_t all_letters_mask = ((1u << 26) - 1) & ~3u;

struct sector_range {
  uint64_t first;
  uint64_t last;
};

// What one FRIMLOK_DISKS entry asks for beyond its path.
struct entry_options {
  std::optional<uint32_t> sector_size;
  std::optional<uint32_t> heads;
  std::optional<uint32_t> sectors_per_track;
  std::optional<uint32_t> bios_number;
  std::vector<sector_range> bad;
  bool read_only = false;
};

// An open drive. Handles share it; the descriptor closes with the last one.
struct drive_entry {
  std::string path;
  std::string name;  // last path component
  uint32_t index = 0;  // 1-based, as fkOpenDrive takes it
  int fd = -1;
  bool writable = false;
  bool block_device = false;
  dev_t device = 0;  // a block device's own number
  uint32_t sector_size = default_sector_size;
  uint64_t sector_count = 0;
  uint32_t heads = default_heads;
  uint32_t sectors_per_track = default_sectors_per_track;
  uint32_t bios_number = 0;
  std::string model;
  std::vector<sector_range> bad;

  drive_entry() = default;
  drive_entry(const drive_entry&) = delete;
  drive_entry& operator=(const drive_entry&) = delete;
  ~drive_entry() {
    if (fd >= 0) ::close(fd);
  }

  bool hits_bad_sector(uint64_t first, uint64_t count) const {
    const uint64_t last = first + count - 1;
    for (const sector_range& r : bad)
      if (first <= r.last && r.first <= last) return true;
    return false;
  }
};

// A test volume and what happened to it. The counters are atomic because
// handles release it from their destructors, under the table lock.
struct test_volume {
  fk_test_volume shape;
  uint32_t number = 0;
  std::atomic<uint32_t> open_handles{0};
  std::atomic<uint32_t> lock_calls{0};
  std::atomic<uint32_t> unlock_calls{0};
  std::atomic<uint32_t> dismount_calls{0};
  std::atomic<bool> locked{false};
  std::atomic<bool> mounted{false};
};

// One volume: a kernel partition of a drive, or a test volume.
struct volume_entry {
  uint32_t drive_index = 0;
  uint32_t sector_size = default_sector_size;
  uint64_t first_sector = 0;  // in the drive's sectors
  uint64_t sector_count = 0;
  uint32_t number = 0;
  // A kernel partition:
  std::string device_path;  // /dev/<name>
  std::string sys_dir;      // its folder under /sys
  dev_t device = 0;
  // A test volume (null for a kernel partition):
  std::shared_ptr<test_volume> test;
};

// What a handle names. A volume handle holds the volume's lock while it has
// it: the exclusive descriptor of the partition device, or the test volume.
struct handle_entry {
  std::shared_ptr<drive_entry> drive;
  std::shared_ptr<volume_entry> volume;
  int lock_fd = -1;
  bool test_locked = false;
  std::optional<std::vector<uint8_t>> opened_files;  // measured by the last size call

  handle_entry() = default;
  handle_entry(const handle_entry&) = delete;
  handle_entry& operator=(const handle_entry&) = delete;
  ~handle_entry() {
    if (lock_fd >= 0) ::close(lock_fd);
    if (volume && volume->test) {
      if (test_locked) volume->test->locked = false;
      --volume->test->open_handles;
    }
  }
};

struct library_state {
  std::mutex lock;
  bool started = false;
  uint32_t global_flags = 0;
  std::vector<std::shared_ptr<drive_entry>> drives;
  std::vector<std::shared_ptr<volume_entry>> volumes;
  std::unordered_map<uintptr_t, std::shared_ptr<handle_entry>> handles;
  uintptr_t last_handle = 0;
  // Test hooks.
  std::vector<std::shared_ptr<test_volume>> test_volumes;
  fk_test_drive_info_fn drive_info_hook = nullptr;
  fk_test_lib_info_fn lib_info_hook = nullptr;
  uint32_t handles_left_at_done = 0;
};

std::atomic<uint64_t> call_count{0};

// Every entry point counts itself, so that a test can tell that the engine
// did not call the layer at all.
void count_call() { ++call_count; }

library_state& state() {
  static library_state s;
  return s;
}

void complain(const std::string& entry, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", disks_variable, entry.c_str(), reason.c_str());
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
    if (value > (std::numeric_limits<uint64_t>::max() - uint64_t(digit)) / uint64_t(base))
      return std::nullopt;
    value = value * uint64_t(base) + uint64_t(digit);
  }
  return value;
}

std::optional<uint32_t> parse_u32(std::string_view text, uint32_t low, uint32_t high) {
  const auto v = parse_number(text);
  if (!v || *v < low || *v > high) return std::nullopt;
  return uint32_t(*v);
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
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : option.substr(eq + 1);
    bool ok = true;
    if (key == "ro" && eq == std::string_view::npos) {
      options.read_only = true;
    } else if (key == "sector") {
      ok = bool(options.sector_size = parse_u32(value, 1, std::numeric_limits<uint32_t>::max()));
    } else if (key == "heads") {
      ok = bool(options.heads = parse_u32(value, 1, std::numeric_limits<uint32_t>::max()));
    } else if (key == "spt") {
      ok = bool(options.sectors_per_track =
                    parse_u32(value, 1, std::numeric_limits<uint32_t>::max()));
    } else if (key == "bios") {
      ok = bool(options.bios_number = parse_u32(value, 0, highest_bios_number));
    } else if (key == "bad") {
      ok = parse_bad_list(value, options.bad);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "bad option '" + std::string(option) + "'";
      return false;
    }
  }
  return true;
}

std::string last_component(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string read_first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// Opens path for reading and writing, or only for reading when that fails or
// read_only is asked. Returns the descriptor or -1 with errno set.
int open_drive(const std::string& path, bool read_only, bool& writable) {
  writable = false;
  if (!read_only) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      writable = true;
      return fd;
    }
  }
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Opens one drive; on failure reason says why and null is returned.
std::shared_ptr<drive_entry> make_drive(const std::string& path, const entry_options& options,
                                        std::string& reason) {
  auto drive = std::make_shared<drive_entry>();
  drive->path = path;
  drive->name = last_component(path);
  drive->fd = open_drive(path, options.read_only, drive->writable);
  if (drive->fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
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
    if (::ioctl(drive->fd, BLKROGET, &read_only_device) != 0 || read_only_device)
      drive->writable = false;
    int logical = 0;
    if (::ioctl(drive->fd, BLKSSZGET, &logical) == 0 && logical > 0)
      drive->sector_size = uint32_t(logical);
    drive->model = read_first_line(std::string(sys_block_dir) + "/" + drive->name + "/device/model");
  } else if (S_ISREG(st.st_mode)) {
    bytes = uint64_t(st.st_size);
  } else {
    reason = "not a file or block device";
    return nullptr;
  }
  if (options.sector_size) drive->sector_size = *options.sector_size;
  if (options.heads) drive->heads = *options.heads;
  if (options.sectors_per_track) drive->sectors_per_track = *options.sectors_per_track;
  if (options.bios_number) drive->bios_number = *options.bios_number;
  drive->bad = options.bad;
  drive->sector_count = bytes / drive->sector_size;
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
    if (auto drive = make_drive(path, options, reason))
      drives.push_back(std::move(drive));
    else
      complain(path, reason);
  }
  return drives;
}

std::vector<std::shared_ptr<drive_entry>> drives_of_machine() {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(sys_block_dir)) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::shared_ptr<drive_entry>> drives;
  for (const std::string& name : names) {
    std::string reason;
    auto drive = make_drive("/dev/" + name, entry_options{}, reason);
    // Empty loop and RAM devices, drives without a medium: nothing to edit.
    if (drive && drive->sector_count > 0) drives.push_back(std::move(drive));
  }
  return drives;
}

std::u16string utf16_from_utf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    unsigned extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    bool valid = true;
    for (unsigned k = 1; valid && k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

// The BIOS's CHS limits for a drive: its geometry with at most 1024
// cylinders, 256 heads and 63 sectors per track.
fk_bios_geometry bios_geometry_of(const drive_entry& d) {
  const uint32_t spt = std::min(d.sectors_per_track, max_bios_sectors_per_track);
  const uint32_t heads = std::min(d.heads, max_bios_heads);
  const uint64_t cylinders = d.sector_count / (uint64_t(heads) * spt);
  const uint32_t highest_cylinder =
      uint32_t(std::min<uint64_t>(cylinders == 0 ? 0 : cylinders - 1, max_bios_cylinder));
  fk_bios_geometry g;
  g.sector_and_cylinder_high = uint8_t(spt | ((highest_cylinder >> 8) << 6));
  g.cylinder_low = uint8_t(highest_cylinder & 0xFF);
  g.highest_head = uint8_t(heads - 1);
  return g;
}

// ---------------------------------------------------------------- volumes: the kernel's side

std::optional<uint64_t> read_number_file(const std::string& path) {
  const std::string line = read_first_line(path);
  return parse_number(line);
}

// "8:1" as a device number.
std::optional<dev_t> parse_device(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major_part = parse_number(text.substr(0, colon));
  const auto minor_part = parse_number(text.substr(colon + 1));
  if (!major_part || !minor_part || *major_part > 0xFFFFFFFFu || *minor_part > 0xFFFFFFFFu)
    return std::nullopt;
  return makedev(unsigned(*major_part), unsigned(*minor_part));
}

// The kernel's own 32-bit form of a device number.
uint32_t kernel_device_number(dev_t device) {
  return (uint32_t(major(device)) << 20) | (uint32_t(minor(device)) & 0xFFFFF);
}

std::string sys_dir_of(dev_t device) {
  const std::string link = std::string(sys_dev_block_dir) + "/" + std::to_string(major(device)) +
                           ":" + std::to_string(minor(device));
  char resolved[PATH_MAX];
  if (!::realpath(link.c_str(), resolved)) return {};
  return resolved;
}

// The kernel's partitions of a block-device drive, by partition number.
std::vector<std::shared_ptr<volume_entry>> kernel_partitions(const drive_entry& drive) {
  std::vector<std::pair<uint64_t, std::shared_ptr<volume_entry>>> found;
  const std::string dir = sys_dir_of(drive.device);
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (!d) return {};
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string sub = dir + "/" + e->d_name;
    const auto number = read_number_file(sub + "/partition");
    if (!number) continue;
    const auto start = read_number_file(sub + "/start");
    const auto size = read_number_file(sub + "/size");
    const auto device = parse_device(read_first_line(sub + "/dev"));
    if (!start || !size || !device) continue;
    auto v = std::make_shared<volume_entry>();
    v->drive_index = drive.index;
    v->sector_size = drive.sector_size;
    v->first_sector = *start * sys_sector_bytes / drive.sector_size;
    v->sector_count = *size * sys_sector_bytes / drive.sector_size;
    v->device_path = std::string("/dev/") + e->d_name;
    v->sys_dir = sub;
    v->device = *device;
    v->number = kernel_device_number(*device);
    // The node must be the partition itself: a lock on anything else would
    // prove nothing.
    struct stat st {};
    if (::stat(v->device_path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != *device)
      continue;
    found.emplace_back(*number, std::move(v));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<volume_entry>> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// Undoes the octal escapes (\040) of /proc/self/mountinfo.
std::string unescape_octal(std::string_view text) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
        octal(text[i + 3])) {
      out.push_back(char(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string canonical_path(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The mount points of a kernel partition, in the order they were mounted.
// A file system whose device number is not the partition's (btrfs) is known
// by its source device.
std::vector<std::string> mount_points_of(const volume_entry& v) {
  std::vector<std::string> points;
  std::ifstream in(mountinfo_path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    std::string field, source;
    while (fields >> field && field != "-") {
    }
    std::string fs_type;
    fields >> fs_type >> source;
    const auto number = parse_device(device);
    const bool same_device = number && *number == v.device;
    const bool same_source = !source.empty() && source[0] == '/' &&
                             canonical_path(unescape_octal(source)) == v.device_path;
    if (same_device || same_source) points.push_back(unescape_octal(point));
  }
  return points;
}

// "\x20" escapes of udev's link names.
std::string unescape_hex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      if (const auto v = parse_number(std::string("0x") + std::string(text.substr(i + 2, 2)))) {
        out.push_back(char(*v));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The file system's label: udev's link for it, else what the mounted file
// system says of itself.
std::string label_of(const volume_entry& v, const std::vector<std::string>& points) {
  if (DIR* d = ::opendir(labels_dir)) {
    std::string label;
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      if (canonical_path(std::string(labels_dir) + "/" + e->d_name) == v.device_path) {
        label = unescape_hex(e->d_name);
        break;
      }
    }
    ::closedir(d);
    if (!label.empty()) return label;
  }
  for (const std::string& point : points) {
    const int fd = ::open(point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    char label[FSLABEL_MAX + 1] = {};
    const bool ok = ::ioctl(fd, FS_IOC_GETFSLABEL, label) == 0;
    ::close(fd);
    if (ok) return std::string(label, strnlen(label, FSLABEL_MAX));
  }
  return {};
}

uint64_t kernel_usage(const volume_entry& v, const std::vector<std::string>& points) {
  for (const std::string& point : points) {
    struct statvfs st {};
    if (::statvfs(point.c_str(), &st) == 0 && st.f_blocks >= st.f_bfree)
      return uint64_t(st.f_blocks - st.f_bfree) * st.f_frsize;
  }
  // Not mounted: the bytes written to it since the kernel started, which
  // changes whenever its content does. The seventh field counts sectors.
  std::istringstream fields(read_first_line(v.sys_dir + "/stat"));
  uint64_t value = 0;
  for (int i = 0; i < 7 && (fields >> value); ++i) {
  }
  return fields ? value * sys_sector_bytes : 0;
}

// ---------------------------------------------------------------- volumes: open files

struct process_files {
  uint32_t pid = 0;
  std::vector<std::u16string> files;
};

void append_u32(std::vector<uint8_t>& out, uint32_t v) {
  const std::size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

void append_name(std::vector<uint8_t>& out, const std::u16string& name) {
  for (char16_t c : name) {
    if (c == 0) continue;  // a zero unit would end the name early
    out.push_back(uint8_t(c & 0xFF));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

std::vector<uint8_t> opened_files_record(const std::vector<process_files>& processes) {
  std::vector<uint8_t> out;
  append_u32(out, uint32_t(processes.size()));
  for (const process_files& p : processes) {
    append_u32(out, p.pid);
    for (const std::u16string& name : p.files) append_name(out, name);
    append_name(out, u"");
  }
  return out;
}

std::string read_link(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, std::size_t(n));
}

// True when the file the /proc link names lies on the device or is it.
bool link_is_on(const std::string& link, dev_t device) {
  struct stat st {};
  if (::stat(link.c_str(), &st) != 0) return false;
  return st.st_dev == device || (S_ISBLK(st.st_mode) && st.st_rdev == device);
}

// Every process's files on the kernel partition: open descriptors, current
// and root folders, mapped files. Processes that vanish or hide their
// details while they are looked at are passed over.
std::vector<process_files> kernel_opened_files(const volume_entry& v) {
  std::vector<process_files> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (const dirent* e = ::readdir(proc)) {
    const auto pid = parse_number(e->d_name);
    if (!pid || *pid > 0xFFFFFFFFu) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    std::set<std::string> names;
    for (const char* link : {"cwd", "root"}) {
      const std::string path = base + "/" + link;
      if (link_is_on(path, v.device)) names.insert(read_link(path));
    }
    if (DIR* fds = ::opendir((base + "/fd").c_str())) {
      while (const dirent* f = ::readdir(fds)) {
        if (f->d_name[0] == '.') continue;
        const std::string path = base + "/fd/" + f->d_name;
        if (link_is_on(path, v.device)) names.insert(read_link(path));
      }
      ::closedir(fds);
    }
    std::ifstream maps(base + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
      // address perms offset dev inode path; dev is "MM:mm" in hexadecimal
      std::istringstream fields(line);
      std::string address, perms, offset, device, inode;
      if (!(fields >> address >> perms >> offset >> device >> inode)) continue;
      const std::size_t colon = device.find(':');
      if (colon == std::string::npos) continue;
      const auto mj = parse_number("0x" + device.substr(0, colon));
      const auto mn = parse_number("0x" + device.substr(colon + 1));
      if (!mj || !mn || makedev(unsigned(*mj), unsigned(*mn)) != v.device) continue;
      std::string path;
      std::getline(fields >> std::ws, path);
      if (!path.empty()) names.insert(path);
    }
    names.erase(std::string());
    if (names.empty()) continue;
    process_files p;
    p.pid = uint32_t(*pid);
    for (const std::string& name : names) p.files.push_back(utf16_from_utf8(name));
    out.push_back(std::move(p));
  }
  ::closedir(proc);
  std::sort(out.begin(), out.end(), [](const process_files& a, const process_files& b) { return a.pid < b.pid; });
  return out;
}

// ---------------------------------------------------------------- handles

std::shared_ptr<handle_entry> handle_of(fk_handle handle) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  const auto it = s.handles.find(reinterpret_cast<uintptr_t>(handle));
  return it == s.handles.end() ? nullptr : it->second;
}

std::shared_ptr<drive_entry> drive_of(fk_handle handle) {
  const auto h = handle_of(handle);
  return h ? h->drive : nullptr;
}

std::shared_ptr<handle_entry> volume_handle_of(fk_handle handle) {
  auto h = handle_of(handle);
  return h && h->volume ? h : nullptr;
}

fk_handle new_handle(library_state& s, std::shared_ptr<handle_entry> entry) {
  const uintptr_t id = ++s.last_handle;
  s.handles.emplace(id, std::move(entry));
  return reinterpret_cast<fk_handle>(id);
}

std::vector<std::shared_ptr<volume_entry>> volumes_of(
    const std::vector<std::shared_ptr<drive_entry>>& drives,
    const std::vector<std::shared_ptr<test_volume>>& tests) {
  std::vector<std::shared_ptr<volume_entry>> volumes;
  for (const auto& d : drives) {
    if (!d->block_device) continue;
    for (auto& v : kernel_partitions(*d)) volumes.push_back(std::move(v));
  }
  for (const auto& t : tests) {
    auto v = std::make_shared<volume_entry>();
    v->drive_index = t->shape.drive_index;
    if (t->shape.drive_index >= 1 && t->shape.drive_index <= drives.size())
      v->sector_size = drives[t->shape.drive_index - 1]->sector_size;
    v->first_sector = t->shape.first_sector;
    v->sector_count = t->shape.sector_count;
    v->number = t->number;
    v->test = t;
    volumes.push_back(std::move(v));
  }
  return volumes;
}

// Checks a transfer request and gives its byte offset and length.
fk_status check_range(const drive_entry& d, uint32_t lba_low, uint32_t lba_high, uint32_t count,
                      const void* buffer, uint64_t& offset, uint64_t& length) {
  if (count == 0) {
    offset = length = 0;
    return FK_OK;
  }
  if (!buffer) return FK_ERR_BAD_ARGUMENT;
  const uint64_t first = (uint64_t(lba_high) << 32) | lba_low;
  if (first >= d.sector_count || d.sector_count - first < count) return FK_ERR_OUT_OF_RANGE;
  if (d.hits_bad_sector(first, count)) return FK_ERR_IO;
  offset = first * d.sector_size;
  length = uint64_t(count) * d.sector_size;
  return FK_OK;
}

bool valid_lock_mode(uint32_t mode) { return mode == 1 || mode == 2 || mode == 4; }

}  // namespace

// ---------------------------------------------------------------- library

fk_status fkInitLib(fk_lib_info* info) {
  count_call();
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const char* list = std::getenv(disks_variable);
  auto drives = list ? drives_from_list(list) : drives_of_machine();
  for (std::size_t i = 0; i < drives.size(); ++i) drives[i]->index = uint32_t(i + 1);
  library_state& s = state();
  std::vector<std::shared_ptr<test_volume>> tests;
  fk_test_lib_info_fn hook;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    tests = s.test_volumes;
    hook = s.lib_info_hook;
  }
  auto volumes = volumes_of(drives, tests);
  fk_lib_info answer;
  answer.flags_a = 0;
  answer.flags_b = FK_LIB_B_LIBRARY_ORDER;
  const fk_status status = hook ? hook(&answer) : FK_OK;
  std::unordered_map<uintptr_t, std::shared_ptr<handle_entry>> released;
  std::lock_guard<std::mutex> guard(s.lock);
  released.swap(s.handles);
  s.drives.clear();
  s.volumes.clear();
  s.global_flags = 0;
  s.started = status == FK_OK;
  *info = answer;
  if (!s.started) return status;
  s.drives = std::move(drives);
  s.volumes = std::move(volumes);
  return FK_OK;
}

fk_status fkDoneLib() {
  count_call();
  library_state& s = state();
  std::unordered_map<uintptr_t, std::shared_ptr<handle_entry>> released;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.started) s.handles_left_at_done = uint32_t(s.handles.size());
  released.swap(s.handles);
  s.drives.clear();
  s.volumes.clear();
  s.started = false;
  return FK_OK;
}

fk_status fkSetGlobalFlags(uint32_t flags) {
  count_call();
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  s.global_flags = flags;
  return FK_OK;
}

// ---------------------------------------------------------------- drives

fk_status fkGetDrives(uint32_t* count) {
  count_call();
  if (!count) return FK_ERR_BAD_ARGUMENT;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  *count = uint32_t(s.drives.size());
  return FK_OK;
}

fk_status fkOpenDrive(uint32_t index, fk_handle* handle) {
  count_call();
  if (!handle) return FK_ERR_BAD_ARGUMENT;
  *handle = nullptr;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  if (index == 0 || index > s.drives.size()) return FK_ERR_BAD_INDEX;
  auto entry = std::make_shared<handle_entry>();
  entry->drive = s.drives[index - 1];
  *handle = new_handle(s, std::move(entry));
  return FK_OK;
}

fk_status fkGetDriveInfo(fk_handle handle, fk_drive_info* info) {
  count_call();
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  *info = fk_drive_info{};
  info->sector_count = d->sector_count;
  info->heads = d->heads;
  info->sectors_per_track = d->sectors_per_track;
  info->sector_size = d->sector_size;
  info->bus_type = FK_BUS_UNKNOWN;
  info->model = d->model;
  info->system_name = utf16_from_utf8(d->path);
  info->drive_text = utf16_from_utf8(d->name);
  info->flags = FK_DRIVE_PRESENT;
  info->bios_number = d->bios_number;
  if (d->bios_number != 0 && d->sectors_per_track != 0) {
    info->flags |= FK_DRIVE_BIOS_GEOMETRY;
    info->bios_geometry = bios_geometry_of(*d);
  }
  info->writable = d->writable;
  fk_test_drive_info_fn hook;
  {
    library_state& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    hook = s.drive_info_hook;
  }
  if (hook) hook(d->index, info);
  return FK_OK;
}

fk_status fkClose(fk_handle handle) {
  count_call();
  library_state& s = state();
  std::shared_ptr<handle_entry> released;
  std::lock_guard<std::mutex> guard(s.lock);
  const auto it = s.handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == s.handles.end()) return FK_ERR_BAD_HANDLE;
  released = std::move(it->second);
  s.handles.erase(it);
  return FK_OK;
}

fk_status fkReadDrive(fk_handle handle, uint32_t lba_low, uint32_t lba_high, uint32_t count,
                      void* buffer) {
  count_call();
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  uint64_t offset = 0, length = 0;
  if (const fk_status st = check_range(*d, lba_low, lba_high, count, buffer, offset, length))
    return st;
  auto* at = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    const std::size_t chunk = std::size_t(std::min<uint64_t>(length, 1u << 30));
    const ssize_t got = ::pread(d->fd, at, chunk, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return FK_ERR_IO;  // an error, or the end of the file came early
    at += got;
    offset += uint64_t(got);
    length -= uint64_t(got);
  }
  return FK_OK;
}

fk_status fkWriteDrive(fk_handle handle, uint32_t lba_low, uint32_t lba_high, uint32_t count,
                       const void* buffer) {
  count_call();
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  if (!d->writable) return FK_ERR_READ_ONLY;
  uint64_t offset = 0, length = 0;
  if (const fk_status st = check_range(*d, lba_low, lba_high, count, buffer, offset, length))
    return st;
  const auto* at = static_cast<const uint8_t*>(buffer);
  while (length > 0) {
    const std::size_t chunk = std::size_t(std::min<uint64_t>(length, 1u << 30));
    const ssize_t put = ::pwrite(d->fd, at, chunk, off_t(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return FK_ERR_IO;
    at += put;
    offset += uint64_t(put);
    length -= uint64_t(put);
  }
  return FK_OK;
}

fk_status fkInvalidateDrive(fk_handle handle, const fk_drive_layout*) {
  count_call();
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  if (d->writable && ::fsync(d->fd) != 0) return FK_ERR_IO;
  if (!d->block_device) return FK_OK;
  if (::ioctl(d->fd, BLKRRPART) == 0) return FK_OK;
  // A partition in use keeps the kernel on the old layout until a restart.
  return errno == EBUSY ? FK_OK_RESTART_NEEDED : FK_ERR_IO;
}

fk_status fkMakeDriveInvisible(fk_handle handle) {
  count_call();
  return drive_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

fk_status fkSetVolumeLetterEx(fk_handle handle, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) {
  count_call();
  return drive_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

// ---------------------------------------------------------------- volumes

fk_status fkGetVolumes(uint32_t* count) {
  count_call();
  if (!count) return FK_ERR_BAD_ARGUMENT;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  *count = uint32_t(s.volumes.size());
  return FK_OK;
}

fk_status fkOpenVolume(uint32_t index, fk_handle* handle) {
  count_call();
  if (!handle) return FK_ERR_BAD_ARGUMENT;
  *handle = nullptr;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  if (index == 0 || index > s.volumes.size()) return FK_ERR_BAD_INDEX;
  auto entry = std::make_shared<handle_entry>();
  entry->volume = s.volumes[index - 1];
  if (entry->volume->test) ++entry->volume->test->open_handles;
  *handle = new_handle(s, std::move(entry));
  return FK_OK;
}

uint32_t fkGetFreeLetters() {
  count_call();
  return all_letters_mask;
}

fk_status fkGetVolumeInfo(fk_handle handle, fk_volume_info* info) {
  count_call();
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  const volume_entry& v = *h->volume;
  std::vector<fk_volume_extent> extents{{v.drive_index, v.first_sector, v.sector_count}};
  std::string label;
  std::u16string test_label;
  uint32_t flags = 0;
  if (const auto& t = v.test) {
    if (t->shape.extent_count >= 2)
      extents.push_back({v.drive_index, v.first_sector + v.sector_count, v.sector_count});
    {
      library_state& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      test_label = t->shape.label;
    }
    if (t->mounted) flags |= FK_VOLUME_MOUNTED | (t->shape.root ? 0u : uint32_t(FK_VOLUME_CAN_DISMOUNT));
  } else {
    const std::vector<std::string> points = mount_points_of(v);
    label = label_of(v, points);
    test_label = utf16_from_utf8(label);
    if (!points.empty()) {
      flags |= FK_VOLUME_MOUNTED;
      if (std::find(points.begin(), points.end(), "/") == points.end()) flags |= FK_VOLUME_CAN_DISMOUNT;
    }
  }
  fk_volume_extent* caller_extents = info->extents;
  const uint32_t caller_size = info->extents_size;
  *info = fk_volume_info{};
  info->volume_number = v.number;
  info->sector_size = v.sector_size;
  info->sector_count = v.sector_count * extents.size();
  const std::size_t units = std::min(test_label.size(), std::size(info->label) - 1);
  std::copy_n(test_label.begin(), units, info->label);
  info->letter = 0;
  info->flags = flags;
  // The caller learns the size the extents need; they are copied only when
  // they all fit.
  const uint32_t needed = uint32_t(extents.size() * sizeof(fk_volume_extent));
  info->extents = caller_extents;
  info->extents_size = needed;
  if (caller_extents && caller_size >= needed)
    std::copy(extents.begin(), extents.end(), caller_extents);
  return FK_OK;
}

fk_status fkGetVolumeNumber(uint32_t value, uint32_t* number) {
  count_call();
  if (!number) return FK_ERR_BAD_ARGUMENT;
  *number = 0;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  for (const auto& v : s.volumes) {
    if (value != 0 && v->number == value) {
      *number = v->number;
      return FK_OK;
    }
  }
  return FK_ERR_BAD_INDEX;
}

fk_status fkLockVolume(fk_handle handle, uint32_t mode) {
  count_call();
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  if (!valid_lock_mode(mode)) return FK_ERR_BAD_ARGUMENT;
  if (const auto& t = h->volume->test) {
    ++t->lock_calls;
    if (h->test_locked) return FK_OK;
    if (t->mounted) return FK_ERR_BUSY;
    bool expected = false;
    if (!t->locked.compare_exchange_strong(expected, true)) return FK_ERR_BUSY;
    h->test_locked = true;
    return FK_OK;
  }
  if (h->lock_fd >= 0) return FK_OK;
  // The kernel grants an exclusive open only while nothing else holds the
  // partition: no mount, no swap, no other exclusive opener.
  const int fd = ::open(h->volume->device_path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? FK_ERR_BUSY : FK_ERR_IO;
  h->lock_fd = fd;
  return FK_OK;
}

fk_status fkUnlockVolume(fk_handle handle) {
  count_call();
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  if (const auto& t = h->volume->test) {
    ++t->unlock_calls;
    if (!h->test_locked) return FK_ERR_NOT_LOCKED;
    h->test_locked = false;
    t->locked = false;
    return FK_OK;
  }
  if (h->lock_fd < 0) return FK_ERR_NOT_LOCKED;
  ::close(h->lock_fd);
  h->lock_fd = -1;
  return FK_OK;
}

fk_status fkDismountVolume(fk_handle handle) {
  count_call();
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  if (const auto& t = h->volume->test) {
    ++t->dismount_calls;
    if (t->mounted && t->shape.root) return FK_ERR_REFUSED;
    t->mounted = false;
    return FK_OK;
  }
  const std::vector<std::string> points = mount_points_of(*h->volume);
  if (std::find(points.begin(), points.end(), "/") != points.end()) return FK_ERR_REFUSED;
  // The latest mount first: one mounted over another must go before it.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    if (::umount2(it->c_str(), 0) != 0) return errno == EBUSY ? FK_ERR_BUSY : FK_ERR_IO;
  }
  return FK_OK;
}

fk_status fkSetVolumeLetter(fk_handle handle, uint8_t) {
  count_call();
  return volume_handle_of(handle) ? FK_OK : FK_ERR_BAD_HANDLE;
}

fk_status fkGetVolumeStat(fk_handle handle, fk_volume_stat* stat) {
  count_call();
  if (!stat) return FK_ERR_BAD_ARGUMENT;
  const auto h = volume_handle_of(handle);
  if (!h) return FK_ERR_BAD_HANDLE;
  *stat = fk_volume_stat{};
  if (const auto& t = h->volume->test) {
    library_state& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    stat->usage = t->shape.usage;
    return FK_OK;
  }
  stat->usage = kernel_usage(*h->volume, mount_points_of(*h->volume));
  return FK_OK;
}

fk_status fkGetVolumeOpenedFiles(fk_handle handle, uint32_t* size, void* buffer) {
  count_call();
  if (!size) return FK_ERR_BAD_ARGUMENT;
  const auto h = volume_handle_of(handle);
  if (!h) {
    *size = 0;
    return FK_ERR_BAD_HANDLE;
  }
  // The list is taken once, at the size call, so that the copy that follows
  // hands out exactly what was measured.
  if (!buffer || !h->opened_files) {
    std::vector<process_files> processes;
    if (const auto& t = h->volume->test) {
      library_state& s = state();
      std::lock_guard<std::mutex> guard(s.lock);
      for (const fk_test_process& p : t->shape.open_files) processes.push_back({p.pid, p.files});
    } else {
      processes = kernel_opened_files(*h->volume);
    }
    h->opened_files = opened_files_record(processes);
  }
  const std::vector<uint8_t>& record = *h->opened_files;
  if (!buffer) {
    *size = uint32_t(record.size());
    return FK_OK;
  }
  if (*size < record.size()) {
    *size = uint32_t(record.size());
    return FK_ERR_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, record.data(), record.size());
  *size = uint32_t(record.size());
  h->opened_files.reset();
  return FK_OK;
}

fk_status fkCreateVolume(fk_handle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* number,
                         uint8_t, uint32_t, uint32_t, fk_handle* volume) {
  count_call();
  if (number) *number = 0;
  if (volume) *volume = nullptr;
  return FK_ERR_NOT_SUPPORTED;
}

fk_status fkDeleteVolume(fk_handle handle) {
  count_call();
  return volume_handle_of(handle) ? FK_OK : FK_ERR_BAD_HANDLE;
}

fk_status fkExtendVolume(fk_handle handle, uint32_t, uint32_t) {
  count_call();
  return volume_handle_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

// ---------------------------------------------------------------- snapshots

fk_status fkCreateSnapshot(fk_handle, fk_handle* snapshot) {
  count_call();
  if (snapshot) *snapshot = nullptr;
  return FK_ERR_NOT_SUPPORTED;
}

// No snapshot handle ever exists.
fk_status fkLock(fk_handle) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkUnlock(fk_handle) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkStart(fk_handle) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkSetBitmap(fk_handle, const fk_snapshot_bitmap*) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkGetReadInfo(fk_handle, fk_snapshot_read_info*) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}
fk_status fkRead(fk_handle, fk_snapshot_read*) {
  count_call();
  return FK_ERR_BAD_HANDLE;
}

fk_status fkReadVolume(fk_handle handle, uint32_t, uint32_t, uint32_t, void*) {
  count_call();
  return volume_handle_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

// ---------------------------------------------------------------- test hooks

uint32_t fk_test_add_volume(const fk_test_volume& volume) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto t = std::make_shared<test_volume>();
  t->shape = volume;
  t->mounted = volume.mounted;
  const uint32_t id = uint32_t(s.test_volumes.size() + 1);
  t->number = volume.number ? volume.number : first_test_volume_number + id - 1;
  s.test_volumes.push_back(std::move(t));
  return id;
}

void fk_test_clear_volumes() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.test_volumes.clear();
}

fk_test_volume_state fk_test_volume_state_of(uint32_t id) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  fk_test_volume_state out;
  if (id == 0 || id > s.test_volumes.size()) return out;
  const test_volume& t = *s.test_volumes[id - 1];
  out.number = t.number;
  out.open_handles = t.open_handles;
  out.lock_calls = t.lock_calls;
  out.unlock_calls = t.unlock_calls;
  out.dismount_calls = t.dismount_calls;
  out.locked = t.locked;
  out.mounted = t.mounted;
  return out;
}

void fk_test_set_volume_mounted(uint32_t id, bool mounted) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (id >= 1 && id <= s.test_volumes.size()) s.test_volumes[id - 1]->mounted = mounted;
}

void fk_test_set_volume_label(uint32_t id, const std::u16string& label) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (id >= 1 && id <= s.test_volumes.size()) s.test_volumes[id - 1]->shape.label = label;
}

fk_test_drive_info_fn fk_test_set_drive_info_hook(fk_test_drive_info_fn hook) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return std::exchange(s.drive_info_hook, hook);
}

fk_test_lib_info_fn fk_test_set_lib_info_hook(fk_test_lib_info_fn hook) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return std::exchange(s.lib_info_hook, hook);
}

uint64_t fk_test_call_count() { return call_count; }

uint32_t fk_test_open_handle_count() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return uint32_t(s.handles.size());
}

uint32_t fk_test_handles_left_at_done() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.handles_left_at_done;
}

uint32_t fk_test_global_flags() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.global_flags;
}
