// Loop devices over test images, for the tests that need the kernel's view
// of a drive (its size, its partitions, mounted file systems). Each object
// makes its own device with losetup and detaches it when it goes; no other
// device is ever touched. Where the machine allows no loop device, ok() is
// false and why() says what failed, so that the test can skip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class loop_device {
 public:
  // read_only: losetup --read-only; sector_size: losetup --sector-size (0:
  // the default); offset: losetup --offset, the byte of the image where the
  // device begins. The kernel's partitions of the image are added.
  explicit loop_device(const std::string& image, bool read_only = false, uint32_t sector_size = 0, uint64_t offset = 0);
  ~loop_device();
  loop_device(const loop_device&) = delete;
  loop_device& operator=(const loop_device&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  // The node of partition n ("/dev/loop3p1").
  std::string partition(uint32_t n) const { return path_ + "p" + std::to_string(n); }

 private:
  std::string path_;
  std::string why_;
};

// A file system mounted on a fresh folder for the object's lifetime (it is
// unmounted when it goes, unless something unmounted it first); options go
// to mount -o.
class scoped_mount {
 public:
  scoped_mount(const std::string& device, const std::string& folder, const std::string& type,
               const std::string& options = "");
  ~scoped_mount();
  scoped_mount(const scoped_mount&) = delete;
  scoped_mount& operator=(const scoped_mount&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  bool ok_ = false;
  std::string why_;
};

// A loop device whose write-back fails, as a thin or full device's does:
// over a sparse image on a tmpfs of 1 MiB that is filled to its last block.
// The kernel takes every write to the device into its cache, and finds no
// room in the image when it writes it back, so that only a flush of the
// device tells. Made under folder and torn down by the object, the device
// detached before the tmpfs goes (close every descriptor of it first); ok()
// is false with why() where no tmpfs can be mounted or no loop device made.
class loop_device_out_of_room {
 public:
  loop_device_out_of_room(const std::string& folder, uint64_t image_bytes);

  bool ok() const { return loop_ && loop_->ok(); }
  const std::string& why() const { return why_; }
  const std::string& path() const { return loop_->path(); }
  // The image under the device; all zeros but what reached it.
  const std::string& image() const { return image_; }
  // Frees the tmpfs, so that write-backs to the image succeed from now on.
  bool make_room();

 private:
  scoped_mount mount_;
  std::string image_;
  std::string filler_;
  std::string why_;
  std::unique_ptr<loop_device> loop_;  // goes before the mount
};
