#include "engine/support/loop_device.h"

#include "engine/support/tool_run.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

namespace {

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
  run_tool({"partx", "--delete", path_});
  run_tool({"losetup", "--detach", path_});
}

scoped_mount::scoped_mount(const std::string& device, const std::string& folder, const std::string& type)
    : folder_(folder) {
  ::mkdir(folder.c_str(), 0700);
  const tool_result r = run_tool({"mount", "-t", type, device, folder});
  ok_ = r.exit_code == 0;
  if (!ok_) why_ = "mount: " + trimmed(r.err);
}

scoped_mount::~scoped_mount() {
  if (!ok_) return;
  // Unmounted already when the test dismounted it.
  ::umount2(folder_.c_str(), 0);
}
