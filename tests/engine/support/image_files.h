// Disk images for the engine's tests, made and read back with dd, and the
// drives of the disk-access layer built over them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class da_computer;
class disk_w;

// A file of the given size, of bytes drawn from a generator seeded by the
// file's name and size: random-looking, and the same on every run.
void make_image(const std::string& path, uint64_t bytes);

// Count blocks of bs bytes from block skip, as dd reads them from path.
std::string dd_read(const std::string& path, uint32_t bs, uint64_t skip, uint64_t count);

// Writes data over path from block seek (blocks of bs bytes), as dd does.
void dd_write(const std::string& path, uint32_t bs, uint64_t seek, const std::string& data);

// Sets an environment variable for the object's lifetime.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value);
  ~scoped_env();
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The drives listed in FRIMLOK_DISKS = disks, started with fkInitLib and
// built as disk_w objects of one computer, in the layer's order. Drives whose
// construction fails are left out. Stops the layer when it goes.
class local_drives {
 public:
  explicit local_drives(const std::string& disks);
  ~local_drives();
  local_drives(const local_drives&) = delete;
  local_drives& operator=(const local_drives&) = delete;

  uint32_t count() const;
  disk_w* disk(uint32_t n) const;  // from 1
  da_computer& computer() const { return *computer_; }
  // What the layer wrote to stderr while it scanned.
  const std::string& scan_messages() const { return messages_; }

 private:
  scoped_env env_;
  std::unique_ptr<da_computer> computer_;
  std::string messages_;
};
