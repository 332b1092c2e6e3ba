// What /sys tells of the machine's disks: the whole disks (when FRIMLOK_DISKS
// is unset), the kernel's partitions of a drive and what was written to them.
#include "engine/local/frimlok_internal.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/loop.h>
#include <sstream>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace frimlok_internal {

namespace {

constexpr const char* sys_dev_block_dir = "/sys/dev/block";

std::optional<uint64_t> read_number_file(const std::string& path) {
  const std::string line = read_first_line(path);
  return parse_number(line);
}

// The kernel's own 32-bit form of a device number.
uint32_t kernel_device_number(dev_t device) {
  return (uint32_t(major(device)) << 20) | (uint32_t(minor(device)) & 0xFFFFF);
}

std::string sys_dir_of(dev_t device) {
  const std::string link =
      std::string(sys_dev_block_dir) + "/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  char resolved[PATH_MAX];
  if (!::realpath(link.c_str(), resolved)) return {};
  return resolved;
}

// How many loop devices over loop devices are followed to the file behind
// them: a store further down is taken as the disk where the walk stops.
constexpr int deepest_store = 8;

// The node in /dev of a whole disk's folder under /sys, when it is that disk.
std::string node_of(const std::string& sys_dir, dev_t device) {
  const std::string node = "/dev/" + sys_dir.substr(sys_dir.find_last_of('/') + 1);
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) return {};
  return node;
}

// The file behind a loop device and where in it the device starts, as the
// kernel keeps them: by device and inode, which stay true when the file's
// name is deleted or renamed (its backing_file under /sys then names
// nothing). Nothing for a node that is no loop device or has no file.
std::optional<loop_info64> loop_status(const std::string& node) {
  if (node.empty()) return std::nullopt;
  const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  loop_info64 info{};
  const bool ok = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return info;
}

// Whether path names the file of that device and inode.
bool names_file(const std::string& path, dev_t device, ino_t inode) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// Follows the block device through /sys: a partition to its whole disk, a
// loop device to its backing file (and that file, when it is a device, on
// in turn), adding each step's lock to store and the step's offset to its
// bytes.
void follow_block_device(dev_t device, drive_store& store, int depth) {
  store.whole_disk = true;
  store.device = device;
  store.inode = 0;
  std::string dir = sys_dir_of(device);
  if (dir.empty() || depth >= deepest_store) return;
  if (const auto start = read_number_file(dir + "/start"); start && read_number_file(dir + "/partition")) {
    const std::string whole_dir = dir.substr(0, dir.find_last_of('/'));
    const auto whole = parse_device(read_first_line(whole_dir + "/dev"));
    if (!whole) return;
    store.first_byte += *start * sys_sector_bytes;
    store.end_byte += *start * sys_sector_bytes;
    if (std::string node = node_of(whole_dir, *whole); !node.empty()) store.lock_paths.push_back(std::move(node));
    store.device = *whole;
    dir = whole_dir;
  }
  // Only a loop device has this folder, and only while it has a file.
  std::string backing = read_first_line(dir + "/loop/backing_file");
  if (backing.empty()) return;
  // Where the kernel cannot be asked, the loop device is the disk.
  const auto status = loop_status(node_of(dir, store.device));
  if (!status) return;
  store.first_byte += status->lo_offset;
  store.end_byte += status->lo_offset;
  if (status->lo_rdevice != 0) {
    const dev_t backing_device = dev_t(status->lo_rdevice);
    struct stat st {};
    if (::stat(backing.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == backing_device)
      store.lock_paths.push_back(std::move(backing));
    follow_block_device(backing_device, store, depth + 1);
    return;
  }
  store.whole_disk = false;
  store.device = dev_t(status->lo_device);
  store.inode = ino_t(status->lo_inode);
  // A deleted name (the kernel marks it " (deleted)") or one given to
  // another file since locks nothing of this one: another program reaches
  // the file only by a name it still has, and meets this drive's lock on
  // its loop device there (see loop_nodes_over).
  if (names_file(backing, store.device, store.inode)) store.lock_paths.push_back(std::move(backing));
}

// The names under /sys/block, in order.
std::vector<std::string> block_names() {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(sys_block_dir)) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The nodes of the loop devices whose backing file is the file st names,
// whatever name the loop device was given it by.
std::vector<std::string> loop_nodes_over(const struct stat& st) {
  std::vector<std::string> nodes;
  for (const std::string& name : block_names()) {
    const std::string dir = std::string(sys_block_dir) + "/" + name;
    if (read_first_line(dir + "/loop/backing_file").empty()) continue;
    const auto device = parse_device(read_first_line(dir + "/dev"));
    std::string node = device ? node_of(dir, *device) : std::string();
    const auto status = loop_status(node);
    if (status && status->lo_rdevice == 0 && dev_t(status->lo_device) == st.st_dev &&
        ino_t(status->lo_inode) == st.st_ino)
      nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

drive_store store_of(const struct stat& st, uint64_t bytes) {
  drive_store store;
  store.end_byte = bytes;
  if (S_ISBLK(st.st_mode)) {
    follow_block_device(st.st_rdev, store, 0);
  } else {
    store.device = st.st_dev;
    store.inode = st.st_ino;
    store.lock_paths = loop_nodes_over(st);
  }
  return store;
}

std::string read_first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

std::optional<dev_t> parse_device(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major_part = parse_number(text.substr(0, colon));
  const auto minor_part = parse_number(text.substr(colon + 1));
  if (!major_part || !minor_part || *major_part > 0xFFFFFFFFu || *minor_part > 0xFFFFFFFFu) return std::nullopt;
  return makedev(unsigned(*major_part), unsigned(*minor_part));
}

std::vector<std::shared_ptr<drive_entry>> drives_of_machine() {
  std::vector<std::shared_ptr<drive_entry>> drives;
  for (const std::string& name : block_names()) {
    std::string reason;
    // Empty loop and RAM devices, drives without a medium (no sector) and
    // devices this process may not open are not drives.
    if (auto drive = make_drive("/dev/" + name, entry_options{}, drives, reason)) drives.push_back(std::move(drive));
  }
  return drives;
}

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
    if (::stat(v->device_path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != *device) continue;
    found.emplace_back(*number, std::move(v));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<volume_entry>> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

uint64_t kernel_written_bytes(const volume_entry& v) {
  // It changes whenever the partition's content does. The seventh field of
  // the partition's stat counts the sectors written.
  std::istringstream fields(read_first_line(v.sys_dir + "/stat"));
  uint64_t value = 0;
  for (int i = 0; i < 7 && (fields >> value); ++i) {
  }
  return fields ? value * sys_sector_bytes : 0;
}

}  // namespace frimlok_internal
