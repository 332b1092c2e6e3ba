// A kernel partition as the running system uses it: its mount points
// (/proc/self/mountinfo), its label, the bytes in use, and the processes
// whose files lie on it (/proc/<pid>).
#include "common/proc_files.h"
#include "engine/local/frimlok_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace frimlok_internal {

namespace {

constexpr const char* mountinfo_path = "/proc/self/mountinfo";
constexpr const char* labels_dir = "/dev/disk/by-label";

// Undoes the octal escapes (\040) of /proc/self/mountinfo.
std::string unescape_octal(std::string_view text) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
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

// One line of /proc/self/mountinfo: the device number ("M:m"), the mount
// point and the mount source, escapes undone.
struct mount_line {
  std::string device, point, source;
};

template <class F>
void for_each_mount(F each) {
  std::ifstream in(mountinfo_path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, root;
    mount_line m;
    if (!(fields >> id >> parent >> m.device >> root >> m.point)) continue;
    std::string field, fs_type;
    while (fields >> field && field != "-") {
    }
    fields >> fs_type >> m.source;
    m.point = unescape_octal(m.point);
    m.source = unescape_octal(m.source);
    each(m);
  }
}

}  // namespace

// A file system whose device number is not the partition's (btrfs) is known
// by its source device.
std::vector<std::string> mount_points_of(const volume_entry& v) {
  std::vector<std::string> points;
  for_each_mount([&](const mount_line& m) {
    const auto number = parse_device(m.device);
    const bool same_device = number && *number == v.device;
    const bool same_source = !m.source.empty() && m.source[0] == '/' && canonical_path(m.source) == v.device_path;
    if (same_device || same_source) points.push_back(m.point);
  });
  return points;
}

namespace {

constexpr const char* status_path = "/proc/self/status";
constexpr unsigned cap_sys_admin = 21;

// The effective capabilities of this process (the "CapEff:" line).
bool may_unmount() {
  std::ifstream in(status_path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    const std::size_t digits = line.find_first_not_of(" \t", 7);
    if (digits == std::string::npos) return false;
    const auto caps = parse_number("0x" + line.substr(digits));
    return caps && ((*caps >> cap_sys_admin) & 1) != 0;
  }
  return false;
}

bool lies_beneath(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (folder.back() == '/' || path[folder.size()] == '/');
}

}  // namespace

bool plain_unmount_possible(const std::vector<std::string>& points) {
  if (points.empty() || std::find(points.begin(), points.end(), "/") != points.end()) return false;
  bool beneath = false;
  for_each_mount([&](const mount_line& m) {
    if (std::find(points.begin(), points.end(), m.point) != points.end()) return;
    for (const std::string& mine : points)
      if (lies_beneath(m.point, mine)) beneath = true;
  });
  if (beneath) return false;
  return may_unmount();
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
  return kernel_written_bytes(v);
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

// Open descriptors, current and root folders, mapped files. Processes that
// vanish or hide their details while they are looked at are passed over.
std::vector<process_files> kernel_opened_files(const volume_entry& v) {
  std::vector<process_files> out;
  using folder = std::unique_ptr<DIR, int (*)(DIR*)>;
  const folder proc(::opendir("/proc"), ::closedir);
  if (!proc) return out;
  while (const dirent* e = ::readdir(proc.get())) {
    const auto pid = parse_number(e->d_name);
    if (!pid || *pid > 0xFFFFFFFFu) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    std::set<std::string> names;
    for (const char* link : {"cwd", "root"}) {
      const std::string path = base + "/" + link;
      if (link_is_on(path, v.device)) names.insert(read_link(path));
    }
    if (const folder fds(::opendir((base + "/fd").c_str()), ::closedir); fds) {
      while (const dirent* f = ::readdir(fds.get())) {
        if (f->d_name[0] == '.') continue;
        const std::string path = base + "/fd/" + f->d_name;
        if (link_is_on(path, v.device)) names.insert(read_link(path));
      }
    }
    // Read last: a process that ended while it was looked at fails this
    // read, and what was found of it before does not count.
    const std::optional<std::string> maps = read_proc_file(base + "/maps");
    if (!maps) continue;
    std::istringstream lines(*maps);
    std::string line;
    while (std::getline(lines, line)) {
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
  std::sort(out.begin(), out.end(), [](const process_files& a, const process_files& b) { return a.pid < b.pid; });
  return out;
}

}  // namespace frimlok_internal
