#include "engine/local/frimlok.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* disks_variable = "FRIMLOK_DISKS";
constexpr const char* sys_block_dir = "/sys/block";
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
  int fd = -1;
  bool writable = false;
  bool block_device = false;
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

struct library_state {
  std::mutex lock;
  bool started = false;
  uint32_t global_flags = 0;
  std::vector<std::shared_ptr<drive_entry>> drives;
  std::unordered_map<uintptr_t, std::shared_ptr<drive_entry>> drive_handles;
  uintptr_t last_handle = 0;
};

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
    if (::ioctl(drive->fd, BLKGETSIZE64, &bytes) != 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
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

std::shared_ptr<drive_entry> drive_of(fk_handle handle) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  const auto it = s.drive_handles.find(reinterpret_cast<uintptr_t>(handle));
  return it == s.drive_handles.end() ? nullptr : it->second;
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

}  // namespace

// ---------------------------------------------------------------- library

fk_status fkInitLib(fk_lib_info* info) {
  if (!info) return FK_ERR_BAD_ARGUMENT;
  const char* list = std::getenv(disks_variable);
  auto drives = list ? drives_from_list(list) : drives_of_machine();
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.drive_handles.clear();
  s.drives = std::move(drives);
  s.started = true;
  s.global_flags = 0;
  info->flags_a = 0;
  info->flags_b = FK_LIB_B_LIBRARY_ORDER;
  return FK_OK;
}

fk_status fkDoneLib() {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.drive_handles.clear();
  s.drives.clear();
  s.started = false;
  return FK_OK;
}

fk_status fkSetGlobalFlags(uint32_t flags) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  s.global_flags = flags;
  return FK_OK;
}

// ---------------------------------------------------------------- drives

fk_status fkGetDrives(uint32_t* count) {
  if (!count) return FK_ERR_BAD_ARGUMENT;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  *count = uint32_t(s.drives.size());
  return FK_OK;
}

fk_status fkOpenDrive(uint32_t index, fk_handle* handle) {
  if (!handle) return FK_ERR_BAD_ARGUMENT;
  *handle = nullptr;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  if (index == 0 || index > s.drives.size()) return FK_ERR_BAD_INDEX;
  const uintptr_t id = ++s.last_handle;
  s.drive_handles.emplace(id, s.drives[index - 1]);
  *handle = reinterpret_cast<fk_handle>(id);
  return FK_OK;
}

fk_status fkGetDriveInfo(fk_handle handle, fk_drive_info* info) {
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
  return FK_OK;
}

fk_status fkClose(fk_handle handle) {
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.drive_handles.erase(reinterpret_cast<uintptr_t>(handle)) ? FK_OK : FK_ERR_BAD_HANDLE;
}

fk_status fkReadDrive(fk_handle handle, uint32_t lba_low, uint32_t lba_high, uint32_t count,
                      void* buffer) {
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
  const auto d = drive_of(handle);
  if (!d) return FK_ERR_BAD_HANDLE;
  if (d->writable && ::fsync(d->fd) != 0) return FK_ERR_IO;
  if (!d->block_device) return FK_OK;
  if (::ioctl(d->fd, BLKRRPART) == 0) return FK_OK;
  // A partition in use keeps the kernel on the old layout until a restart.
  return errno == EBUSY ? FK_OK_RESTART_NEEDED : FK_ERR_IO;
}

fk_status fkMakeDriveInvisible(fk_handle handle) {
  return drive_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

fk_status fkSetVolumeLetterEx(fk_handle handle, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) {
  return drive_of(handle) ? FK_ERR_NOT_SUPPORTED : FK_ERR_BAD_HANDLE;
}

// ---------------------------------------------------------------- volumes

fk_status fkGetVolumes(uint32_t* count) {
  if (!count) return FK_ERR_BAD_ARGUMENT;
  library_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return FK_ERR_NOT_STARTED;
  *count = 0;
  return FK_OK;
}

fk_status fkOpenVolume(uint32_t, fk_handle* handle) {
  if (!handle) return FK_ERR_BAD_ARGUMENT;
  *handle = nullptr;
  return FK_ERR_BAD_INDEX;
}

uint32_t fkGetFreeLetters() { return all_letters_mask; }

fk_status fkGetVolumeInfo(fk_handle, fk_volume_info* info) {
  return info ? FK_ERR_BAD_HANDLE : FK_ERR_BAD_ARGUMENT;
}

fk_status fkGetVolumeNumber(uint32_t, uint32_t* number) {
  if (!number) return FK_ERR_BAD_ARGUMENT;
  *number = 0;
  return FK_ERR_NOT_SUPPORTED;
}

fk_status fkLockVolume(fk_handle, uint32_t) { return FK_ERR_BAD_HANDLE; }
fk_status fkUnlockVolume(fk_handle) { return FK_ERR_BAD_HANDLE; }
fk_status fkDismountVolume(fk_handle) { return FK_ERR_BAD_HANDLE; }
fk_status fkSetVolumeLetter(fk_handle, uint8_t) { return FK_ERR_BAD_HANDLE; }
fk_status fkGetVolumeStat(fk_handle, fk_volume_stat*) { return FK_ERR_BAD_HANDLE; }

fk_status fkGetVolumeOpenedFiles(fk_handle, uint32_t* size, void*) {
  if (size) *size = 0;
  return FK_ERR_BAD_HANDLE;
}

fk_status fkCreateVolume(fk_handle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* number,
                         uint8_t, uint32_t, uint32_t, fk_handle* volume) {
  if (number) *number = 0;
  if (volume) *volume = nullptr;
  return FK_ERR_NOT_SUPPORTED;
}

fk_status fkDeleteVolume(fk_handle) { return FK_ERR_BAD_HANDLE; }
fk_status fkExtendVolume(fk_handle, uint32_t, uint32_t) { return FK_ERR_BAD_HANDLE; }

// ---------------------------------------------------------------- snapshots

fk_status fkCreateSnapshot(fk_handle, fk_handle* snapshot) {
  if (snapshot) *snapshot = nullptr;
  return FK_ERR_NOT_SUPPORTED;
}

fk_status fkLock(fk_handle) { return FK_ERR_BAD_HANDLE; }
fk_status fkUnlock(fk_handle) { return FK_ERR_BAD_HANDLE; }
fk_status fkStart(fk_handle) { return FK_ERR_BAD_HANDLE; }
fk_status fkSetBitmap(fk_handle, const fk_snapshot_bitmap*) { return FK_ERR_BAD_HANDLE; }
fk_status fkGetReadInfo(fk_handle, fk_snapshot_read_info*) { return FK_ERR_BAD_HANDLE; }
fk_status fkRead(fk_handle, fk_snapshot_read*) { return FK_ERR_BAD_HANDLE; }

fk_status fkReadVolume(fk_handle, uint32_t, uint32_t, uint32_t, void*) {
  return FK_ERR_BAD_HANDLE;
}
