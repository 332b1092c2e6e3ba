// A fresh folder per test, with helpers that make and inspect files through
// plain POSIX calls, so that the library is checked against the system and
// not against itself.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

inline FXString fx(const std::string& utf8) { return FXString(icu::UnicodeString::fromUTF8(utf8)); }

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_.reset(fs_root()->open_dir_path(fx(root_)));
    ASSERT_TRUE(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Absolute path of a name inside the test folder.
  std::string at(const std::string& name) const { return root_ + "/" + name; }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(at(name), std::ios::binary);
    out << bytes;
  }

  std::string get(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs_posix_directory* dir() const { return folder_.get(); }

  std::string root_;
  fs_ptr<fs_posix_directory> folder_;
};
