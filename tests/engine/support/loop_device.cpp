/*
 * Runs losetup, partx, mount and dd to give tests loop devices over images and mounted file
 * systems, each undone in its destructor. loop_device_out_of_room stacks them: a 1 MiB tmpfs
 * filled by a filler file, a sparse image on it and a loop device over the image, so write-back to
 * the image fails until make_room deletes the filler.
 */
#include "engine/support/loop_device.h"

#include "engine/support/tool_run.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// losetup --show prints the device's path followed by a newline.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

loop_device::loop_device(const std::string& image, bool read_only, uint32_t sector_size, uint64_t offset) {
  std::vector<std::string> argv = {"losetup", "--find", "--show", "--partscan"};
  if (read_only) argv.push_back("--read-only");
  if (sector_size) argv.insert(argv.end(), {"--sector-size", std::to_string(sector_size)});
  if (offset) argv.insert(argv.end(), {"--offset", std::to_string(offset)});
  argv.push_back(image);
  const tool_result r = run_tool(argv);
  const std::string path = trimmed(r.out);
  // On failure path_ stays empty, so ok() is false and the destructor does nothing.
  if (r.exit_code != 0 || path.empty()) {
    why_ = "losetup: " + trimmed(r.err);
    return;
  }
  path_ = path;
  // The partition scan does not always make the kernel's partitions; partx
  // adds those still missing (and complains about the others).
  run_tool({"partx", "--add", path_});
}

loop_device::~loop_device() {
  if (path_.empty()) return;
  // The partitions partx added are removed before the device is detached.
  run_tool({"partx", "--delete", path_});
  run_tool({"losetup", "--detach", path_});
}

scoped_mount::scoped_mount(const std::string& device, const std::string& folder, const std::string& type,
                           const std::string& options)
    : folder_(folder) {
  ::mkdir(folder.c_str(), 0700);
  std::vector<std::string> argv = {"mount", "-t", type};
  if (!options.empty()) argv.insert(argv.end(), {"-o", options});
  argv.insert(argv.end(), {device, folder});
  const tool_result r = run_tool(argv);
  ok_ = r.exit_code == 0;
  if (!ok_) why_ = "mount: " + trimmed(r.err);
}

scoped_mount::~scoped_mount() {
  if (!ok_) return;
  // Unmounted already when the test dismounted it.
  ::umount2(folder_.c_str(), 0);
}

loop_device_out_of_room::loop_device_out_of_room(const std::string& folder, uint64_t image_bytes)
    : mount_("tmpfs", folder, "tmpfs", "size=1M"), image_(folder + "/image"), filler_(folder + "/filler") {
  if (!mount_.ok()) {
    why_ = mount_.why();
    return;
  }
  // dd ends when the file system is full, with an error that is the point.
  run_tool({"dd", "if=/dev/zero", "of=" + filler_, "bs=4096"});
  // truncate makes the image sparse, so it takes no block of the full tmpfs until data is written
  // back to it.
  if (run_tool({"truncate", "-s", std::to_string(image_bytes), image_}).exit_code != 0) {
    why_ = "truncate failed on the tmpfs";
    return;
  }
  loop_ = std::make_unique<loop_device>(image_);
  if (!loop_->ok()) why_ = loop_->why();
}

bool loop_device_out_of_room::make_room() { return ::unlink(filler_.c_str()) == 0; }
