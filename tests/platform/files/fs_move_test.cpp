// The rename fallback for file systems without RENAME_NOREPLACE, run
// directly: it must never replace a target either.
#include "platform/files/fs_move.h"

#include "files_fixture.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using MoveFallbackTest = FilesTest;

TEST_F(MoveFallbackTest, NeverReplacesAndMovesFilesAndFolders) {
  put("file", "one");
  put("taken", "two");
  ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
  put("folder/x", "x");
  ASSERT_EQ(::mkdir(at("empty").c_str(), 0755), 0);

  struct Case {
    const char* from;
    const char* to;
    int expected_errno;  // 0: moved
  };
  const Case cases[] = {
      {"file", "taken", EEXIST},   {"folder", "empty", EEXIST},  // a folder cannot be linked: looked at first
      {"folder", "taken", EEXIST}, {"absent", "new", ENOENT},   {"file", "moved", 0}, {"folder", "moved-folder", 0},
  };
  for (const Case& c : cases) {
    errno = 0;
    const bool moved = fs_move_by_link(at(c.from).c_str(), at(c.to).c_str());
    EXPECT_EQ(moved, c.expected_errno == 0) << c.from << " -> " << c.to;
    if (!moved) {
      EXPECT_EQ(errno, c.expected_errno) << c.from << " -> " << c.to;
    }
  }
  EXPECT_EQ(get("taken"), "two");
  EXPECT_EQ(get("moved"), "one");
  EXPECT_FALSE(std::filesystem::exists(at("file")));
  EXPECT_EQ(get("moved-folder/x"), "x");
  EXPECT_TRUE(std::filesystem::is_directory(at("empty")));
}

}  // namespace
