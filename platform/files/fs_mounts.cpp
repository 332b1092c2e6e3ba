/*
 * Answers questions about mounts from Linux's /proc, /sys and /dev. fs_find_mount resolves a
 * folder and scans /proc/self/mountinfo for the longest mount point containing it, keeping the
 * mount's device numbers; fs_mount_kind and fs_logical_sector_size ask /sys/dev/block about that
 * device, and fs_mount_label looks in /dev/disk/by-label for a link to it. Every lookup reads the
 * files afresh; nothing is cached.
 */
#include "platform/files/fs_mounts.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Mount points in /proc/self/mountinfo escape blanks, tabs, newlines and
// backslashes as three octal digits.
std::string unescape_octal(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash is decoded only before three octal digits whose first is 0 to 3, so the value
    // fits a byte: "\040" gives 4*8 = 32, a blank. Any other backslash is copied as is.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
        s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// udev names its by-label links with \xNN for bytes that are not plain.
std::string unescape_hex(const std::string& s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must be hex: "\x20" gives 2*16 = 32; anything else is copied unchanged.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0) {
      out += static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool within(const std::string& path, const std::string& mount_point) {
  // The root holds every path.
  if (mount_point == "/") return true;
  if (path.compare(0, mount_point.size(), mount_point) != 0) return false;
  // Demands a separator boundary, so "/mnt/abc" is not within "/mnt/a".
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

std::string read_first_line(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  // A missing or unreadable file leaves the line empty, which callers take as no value.
  std::getline(in, line);
  return line;
}

std::string sys_block_path(unsigned major, unsigned minor) {
  return "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
}

// A file of a block device's /sys folder; a partition's folder lacks the
// disk-wide files, which sit in its parent.
std::string read_block_attribute(unsigned major, unsigned minor, const std::string& name) {
  const std::string base = sys_block_path(major, minor);
  std::string value = read_first_line(base + "/" + name);
  // An empty value, whether the file is missing or empty, triggers the parent lookup.
  if (value.empty()) value = read_first_line(base + "/../" + name);
  return value;
}

}  // namespace

bool fs_find_mount(const std::string& folder, fs_mount& out) {
  char resolved[PATH_MAX];
  // realpath resolves links and "." or ".." parts so the prefix test compares canonical paths; on
  // failure its errno stands.
  if (!::realpath(folder.c_str(), resolved)) return false;
  const std::string path(resolved);
  std::ifstream in("/proc/self/mountinfo");
  if (!in) {
    errno = ENOENT;
    return false;
  }
  bool found = false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    // The six fixed fields: mount id, parent id, major:minor, root, mount point and options;
    // optional fields follow up to a lone "-", then the type and source.
    if (!(fields >> id >> parent >> device >> root >> point >> options)) continue;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    // A line without the "-" or without type and source is skipped.
    if (field != "-" || !(fields >> type >> source)) continue;
    const std::string mount_point = unescape_octal(point);
    // Later mounts on the same point hide the earlier ones.
    if (!within(path, mount_point) || (found && mount_point.size() < out.mount_point.size())) continue;
    found = true;
    out.mount_point = mount_point;
    out.fs_type = type;
    out.source = unescape_octal(source);
    // out may hold an earlier match, so its device is cleared before parsing.
    out.major = out.minor = 0;
    const size_t colon = device.find(':');
    if (colon != std::string::npos) {
      // "259:3" gives major 259 and minor 3.
      out.major = static_cast<unsigned>(std::strtoul(device.c_str(), nullptr, 10));
      out.minor = static_cast<unsigned>(std::strtoul(device.c_str() + colon + 1, nullptr, 10));
    }
  }
  // With no match, including an unreadable file, callers see ENOENT.
  if (!found) errno = ENOENT;
  return found;
}

fs_entry_kind fs_kind_of_mount(const std::string& fs_type, bool block_device, bool removable) {
  static constexpr std::array<std::string_view, 13> remote = {
      "nfs",  "nfs4", "cifs",      "smb3",  "smbfs",      "ncpfs",         "afs",
      "ceph", "9p",   "glusterfs", "davfs", "fuse.sshfs", "fuse.glusterfs"};
  // Names are compared whole, so only the listed FUSE subtypes count as remote.
  for (std::string_view r : remote)
    if (fs_type == r) return FS_KIND_REMOTE;
  if (fs_type == "tmpfs" || fs_type == "ramfs") return FS_KIND_RAMDISK;
  if (fs_type == "iso9660" || fs_type == "udf") return FS_KIND_CDROM;
  // The device decides only after the name checks, so a tmpfs never reaches here; no block device
  // gives FS_KIND_UNKNOWN.
  if (block_device) return removable ? FS_KIND_REMOVABLE : FS_KIND_FIXED;
  return FS_KIND_UNKNOWN;
}

fs_entry_kind fs_mount_kind(const fs_mount& mount) {
  struct stat st;
  // A major of 0 counts as no block device, without asking /sys.
  const bool block = mount.major != 0 && ::stat(sys_block_path(mount.major, mount.minor).c_str(), &st) == 0;
  // Only the exact text "1" counts as removable.
  const bool removable = block && read_block_attribute(mount.major, mount.minor, "removable") == "1";
  return fs_kind_of_mount(mount.fs_type, block, removable);
}

std::string fs_mount_label(const fs_mount& mount) {
  const char* folder = "/dev/disk/by-label";
  DIR* dir = ::opendir(folder);
  if (!dir) return std::string();
  std::string label;
  // stat follows each link, so st_rdev is that of the device it names.
  const dev_t wanted = makedev(mount.major, mount.minor);
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder;
    path.append(1, '/').append(name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == wanted) {
      // The first matching link's name, unescaped, is the label.
      label = unescape_hex(name);
      break;
    }
  }
  ::closedir(dir);
  return label;
}

uint32_t fs_logical_sector_size(dev_t dev) {
  // The same rule as fs_mount_kind: major 0 has no /sys entry to read.
  if (major(dev) == 0) return 0;
  const std::string value = read_block_attribute(major(dev), minor(dev), "queue/logical_block_size");
  const unsigned long size = std::strtoul(value.c_str(), nullptr, 10);
  // Only powers of two from 512 to 65536 pass: 4096 does, while 520, or an empty value that
  // strtoul turns into 0, gives 0.
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? static_cast<uint32_t>(size) : 0;
}
