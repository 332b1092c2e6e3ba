/*
 * Makes test images of reproducible bytes, reads and writes them through dd, scopes environment
 * variables, and builds local_drives. With FRIMLOK_DISKS set by its scoped_env member,
 * local_drives starts the layer while capturing stderr, wraps each drive that opens in a disk_w of
 * its own computer, and names the writers of shared sectors without running a layout.
 */
#include "engine/support/image_files.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/model/computer.h"
#include "engine/support/tool_run.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

void make_image(const std::string& path, uint64_t bytes) {
  // The bytes follow from the file's name and size alone: a test sees the
  // same bytes on every run, so that none passes or fails by what a draw
  // happened to put at the byte it changes, and two images of one test
  // (named apart) still differ.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  uint64_t seed = 1469598103934665603ull;  // FNV-1a over the name, then the size
  for (unsigned char c : name) seed = (seed ^ c) * 1099511628211ull;
  seed = (seed ^ bytes) * 1099511628211ull;
  std::mt19937_64 draw(seed);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  for (uint64_t left = bytes; left > 0;) {
    for (uint64_t& word : block) word = draw();
    // Every block is drawn in full, and the last one is written only up to the bytes left. 2.5 MiB
    // writes two whole blocks and half of a third; 0 bytes makes an empty file.
    const uint64_t n = std::min<uint64_t>(left, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n));
    left -= n;
  }
  out.close();
  ASSERT_TRUE(out) << "cannot write " << path;
}

std::string dd_read(const std::string& path, uint32_t bs, uint64_t skip, uint64_t count) {
  const tool_result r = run_tool({"dd", "if=" + path, "bs=" + std::to_string(bs), "skip=" + std::to_string(skip),
                                  "count=" + std::to_string(count), "status=none"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

void dd_write(const std::string& path, uint32_t bs, uint64_t seek, const std::string& data) {
  const tool_result r = run_tool(
      {"dd", "of=" + path, "bs=" + std::to_string(bs), "seek=" + std::to_string(seek), "conv=notrunc", "status=none"},
      data);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

scoped_env::scoped_env(const char* name, const std::string& value) : name_(name) {
  // An old value is kept even when it is empty, so the destructor restores it rather than
  // unsetting the variable.
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

scoped_env::~scoped_env() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

local_drives::local_drives(const std::string& disks)
    : env_("FRIMLOK_DISKS", disks), computer_(std::make_unique<da_computer>()) {
  // Only what fkInitLib prints goes into messages_; later stderr output is not captured.
  testing::internal::CaptureStderr();
  fk_lib_info info;
  const fk_status started = fkInitLib(&info);
  messages_ = testing::internal::GetCapturedStderr();
  EXPECT_EQ(started, FK_OK);
  uint32_t n = 0;
  EXPECT_EQ(fkGetDrives(&n), FK_OK);
  for (uint32_t index = 1; index <= n; ++index) {
    fk_handle handle = nullptr;
    if (fkOpenDrive(index, &handle) != FK_OK || !handle) continue;
    auto* d = new disk_w(computer_.get(), handle, index, !(info.flags_a & FK_LIB_A_NO_EXCLUSIVE_ACCESS), false);
    if (!d->constructed()) {
      delete d;
      continue;
    }
    computer_->append_disk(d);
  }
  name_writers_of_shared_sectors(computer_.get());
}

local_drives::~local_drives() {
  computer_.reset();
  fkDoneLib();
}

uint32_t local_drives::count() const { return computer_->disk_count(); }

disk_w* local_drives::disk(uint32_t n) const { return static_cast<disk_w*>(computer_->disk_at(n)); }
