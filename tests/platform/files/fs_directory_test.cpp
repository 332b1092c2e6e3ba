// Local folders: listing, look-ups, opening, changing the file system, and
// the volume queries, checked against what the system and its tools say.
#include "files_fixture.h"
#include "platform/files/fs_mounts.h"
#include "platform/support/text.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using DirectoryTest = FilesTest;

// A copy of the iterator's fields for one entry, taken while the iterator stands on it.
struct Entry {
  fs_entry_kind kind;
  uint64_t size;
  bool hidden;
  int32_t attributes;
};

// Keys are UTF-8 names, so the map orders entries by bytes. A failed list() gives an empty map.
// The walk must end with FE_END and not with another error.
std::map<std::string, Entry> list_all(fs_directory* folder) {
  std::map<std::string, Entry> out;
  fs_ptr<fs_entry_iterator> it(folder->list());
  if (!it) return out;
  // The iterator starts on the first entry. Each pass reads that entry before next() moves on, and
  // failed() turns true at the end or on an error.
  for (; !it->failed(); it->next())
    out[u8(it->name())] = Entry{it->kind(), it->size(), it->is_hidden(), it->attributes()};
  EXPECT_EQ(it->error(), FE_END);
  return out;
}

// list() succeeds on an empty folder and leaves the folder's error at FE_OK. The iterator starts
// already at FE_END, and next() leaves it there.
TEST_F(DirectoryTest, ListingAnEmptyFolderGivesAnIteratorAlreadyAtTheEnd) {
  fs_ptr<fs_entry_iterator> it(dir()->list());
  ASSERT_TRUE(it);
  EXPECT_EQ(dir()->error(), FE_OK);
  EXPECT_EQ(it->error(), FE_END);
  // An iterator at its end answers with nothing.
  EXPECT_TRUE(it->name().isEmpty());
  EXPECT_EQ(it->size(), 0u);
  EXPECT_EQ(it->attributes(), -1);
  EXPECT_EQ(it->name_blob(), nullptr);
  // At the end the iterator reports hidden as true, while size, attributes and blob hold their
  // empty values.
  EXPECT_TRUE(it->is_hidden());
  it->next();
  EXPECT_EQ(it->error(), FE_END);
}

// open_dir_path hands back an object even for a missing path or for a file. The failure shows up
// only at list(), as FE_OPEN, in all three cases.
TEST_F(DirectoryTest, ListingAMissingFolderOrAFileFails) {
  put("plain", "x");
  for (const char* name : {"missing", "missing/deeper", "plain"}) {
    fs_ptr<fs_posix_directory> sub(dir()->open_dir_path(fx(name)));
    ASSERT_TRUE(sub) << name;  // existence is not checked when opening
    EXPECT_EQ(sub->list(), nullptr) << name;
    EXPECT_EQ(sub->error(), FE_OPEN) << name;
  }
}

TEST_F(DirectoryTest, ListingGivesEveryEntryOnceWithItsKindAndSize) {
  put("a.txt", "hello");
  put(".hidden", "");
  put("\xC3\xA9t\xC3\xA9", "12");  // a UTF-8 name
  ASSERT_EQ(::mkdir(at("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub", at("link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", at("dangling").c_str()), 0);
  // The bytes 0xFF 0xFE are not valid UTF-8, so this name has no UTF-16 form and the listing must
  // leave it out.
  put("\xFF\xFE", "not UTF-8");  // has no UTF-16 form: left out
  // A read-only visible file must report exactly FS_ATTR_READONLY, with no other attribute bit
  // set.
  ASSERT_EQ(::chmod(at("a.txt").c_str(), 0444), 0);

  const auto entries = list_all(dir());
  std::vector<std::string> names;
  for (const auto& [name, e] : entries) names.push_back(name);
  // Sorted by the map's byte order: '.' (0x2E) before the letters, and the UTF-8 name, which
  // starts with 0xC3, last.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "dangling", "link", "sub", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(entries.at("a.txt").kind, FS_KIND_FILE);
  EXPECT_EQ(entries.at("a.txt").size, 5u);
  EXPECT_EQ(entries.at("a.txt").attributes, FS_ATTR_READONLY);
  EXPECT_FALSE(entries.at("a.txt").hidden);
  EXPECT_TRUE(entries.at(".hidden").hidden);
  EXPECT_EQ(entries.at(".hidden").attributes & FS_ATTR_HIDDEN, FS_ATTR_HIDDEN);
  EXPECT_EQ(entries.at("sub").kind, FS_KIND_DIRECTORY);
  EXPECT_EQ(entries.at("sub").size, 0u);
  EXPECT_EQ(entries.at("sub").attributes & FS_ATTR_DIRECTORY, FS_ATTR_DIRECTORY);
  // The symbolic link reports the kind of its target, a folder. The dangling one has no target and
  // falls back to FS_KIND_FILE.
  EXPECT_EQ(entries.at("link").kind, FS_KIND_DIRECTORY);  // links are followed
  EXPECT_EQ(entries.at("dangling").kind, FS_KIND_FILE);
  EXPECT_EQ(entries.at("\xC3\xA9t\xC3\xA9").size, 2u);
}

// utimensat takes access time first and modification time second, each as seconds and nanoseconds.
// 1000000000 s plus 250000000 ns is 1000000000250 ms. 981173106 s plus 750000000 ns is
// 981173106750 ms.
TEST_F(DirectoryTest, EntryTimesAreMilliseconds) {
  put("t", "x");
  const struct timespec times[2] = {{1000000000, 250000000}, {981173106, 750000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("t").c_str(), times, 0), 0);
  fs_ptr<fs_entry_iterator> it(dir()->find_path(fx("t")));
  ASSERT_TRUE(it);
  EXPECT_EQ(it->write_time(), 981173106750u);
  EXPECT_EQ(it->access_time(), 1000000000250u);
  struct stat st;
  ASSERT_EQ(::stat(at("t").c_str(), &st), 0);
  // Creation time only where the file system keeps one; never in the future.
  EXPECT_LE(it->creation_time() / 1000, static_cast<uint64_t>(::time(nullptr)) + 1);
}

// find_path gives an iterator on the single matching entry. One next() takes it to FE_END.
TEST_F(DirectoryTest, FindPathStandsOnOneEntry) {
  put("one", "abc");
  fs_ptr<fs_entry_iterator> it(dir()->find_path(fx("one")));
  ASSERT_TRUE(it);
  EXPECT_EQ(dir()->error(), FE_OK);
  EXPECT_EQ(u8(it->name()), "one");
  EXPECT_EQ(it->size(), 3u);
  it->next();
  EXPECT_EQ(it->error(), FE_END);
}

// FE_END means "no such entry", while FE_OPEN covers input that is not one plain name (a slash,
// "..", empty) and a folder that does not exist.
TEST_F(DirectoryTest, FindPathFailures) {
  struct Case {
    const char* folder;
    std::string name;
    file_error expected;
  };
  const Case cases[] = {
      {".", "absent", FE_END},                                                   // nothing matches
      {".", "a/b", FE_OPEN},                                                     // not one name
      {".", "..", FE_OPEN},    {".", "", FE_OPEN}, {"gone", "absent", FE_OPEN},  // the folder itself is missing
  };
  for (const Case& c : cases) {
    fs_ptr<fs_posix_directory> folder(dir()->open_dir_path(fx(c.folder)));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->find_path(fx(c.name)), nullptr) << c.name;
    EXPECT_EQ(folder->error(), c.expected) << c.folder << " " << c.name;
  }
}

// Opens a file through an iterator, finds it again by name blob, and compares blobs. It then opens
// a subfolder through its iterator and a file inside it by path.
TEST_F(DirectoryTest, OpeningThroughIteratorsAndBlobs) {
  put("data", "payload");
  ASSERT_EQ(::mkdir(at("sub").c_str(), 0755), 0);
  put("sub/inner", "deep");

  fs_ptr<fs_entry_iterator> file(dir()->find_path(fx("data")));
  ASSERT_TRUE(file);
  fs_ptr<fs_reader> in(dir()->open(file.get()));
  ASSERT_TRUE(in);
  // Exactly seven bytes with no terminator, so the string is built with an explicit length.
  char buffer[7];
  EXPECT_EQ(fs_read_exact(in.get(), buffer, 7), 7u);
  EXPECT_EQ(std::string(buffer, 7), "payload");

  // The caller owns the returned blob, held here by unique_ptr.
  std::unique_ptr<fs_blob> blob(file->name_blob());
  ASSERT_TRUE(blob);
  fs_ptr<fs_entry_iterator> again(dir()->find(blob.get()));
  ASSERT_TRUE(again);
  EXPECT_EQ(u8(again->name()), "data");
  std::unique_ptr<fs_blob> other(again->name_blob());
  EXPECT_EQ(dir()->compare_names(blob.get(), other.get()), 0);
  // "datb" differs from "data" only in its last letter, 'b' after 'a'. compare_names therefore
  // returns −1 with the arguments one way and 1 with them swapped.
  fs_shared_blob later("datb", 5);
  EXPECT_EQ(dir()->compare_names(blob.get(), &later), -1);
  EXPECT_EQ(dir()->compare_names(&later, blob.get()), 1);

  fs_ptr<fs_entry_iterator> folder(dir()->find_path(fx("sub")));
  ASSERT_TRUE(folder);
  fs_ptr<fs_posix_directory> sub(dir()->open_dir(folder.get()));
  ASSERT_TRUE(sub);
  // A folder's path always ends with a slash.
  EXPECT_EQ(u8(sub->path()), root_ + "/sub/");
  fs_ptr<fs_reader> inner(sub->open_path(fx("inner")));
  EXPECT_TRUE(inner);

  // An iterator in error opens nothing.
  fs_ptr<fs_entry_iterator> done(dir()->find_path(fx("data")));
  // Stepping past the only entry puts the iterator in error. Opening through it, or through a null
  // iterator, gives FE_OPEN.
  done->next();
  EXPECT_EQ(dir()->open(done.get()), nullptr);
  EXPECT_EQ(dir()->error(), FE_OPEN);
  EXPECT_EQ(dir()->open_dir(nullptr), nullptr);
  EXPECT_EQ(dir()->error(), FE_OPEN);
}

// Each failure leaves its own error code. The successful open after it resets the error to FE_OK,
// so error() describes only the latest call.
TEST_F(DirectoryTest, OpenFailuresAndTheErrorOfTheLastCall) {
  ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
  put("ok", "x");
  struct Case {
    const char* path;
    bool create;
    file_error expected;
  };
  const Case cases[] = {
      {"absent", false, FE_NOT_FOUND},
      {"nofolder/absent", false, FE_OPEN},
      {"folder", false, FE_OPEN},  // a folder is no file
      {"nofolder/new", true, FE_CREATE},
      {"folder", true, FE_CREATE},
      {"", false, FE_OPEN},  // invalid path
      {"", true, FE_CREATE},
      {"ok/inside", false, FE_OPEN},  // a file on the way
  };
  for (const Case& c : cases) {
    // Both branches are cast to the common base fs_object so that one variable holds either
    // result. destroy runs only if an open unexpectedly succeeded.
    fs_object* got = c.create ? static_cast<fs_object*>(dir()->create(fx(c.path)))
                              : static_cast<fs_object*>(dir()->open_path(fx(c.path)));
    EXPECT_EQ(got, nullptr) << c.path;
    if (got) got->destroy();
    EXPECT_EQ(dir()->error(), c.expected) << c.path << (c.create ? " (create)" : "");
    // The next call that works says so.
    fs_ptr<fs_reader> fine(dir()->open_path(fx("ok")));
    EXPECT_TRUE(fine);
    EXPECT_EQ(dir()->error(), FE_OK);
  }
}

// move_file refuses any existing target, a file or even an empty folder, and both sources stay as
// they were. A move into a new name inside a folder works and removes the source.
TEST_F(DirectoryTest, AMoveNeverReplacesAnExistingTarget) {
  put("a", "first");
  put("b", "second");
  ASSERT_EQ(::mkdir(at("empty").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("full").c_str(), 0755), 0);
  put("full/x", "x");

  EXPECT_FALSE(dir()->move_file(fx("a"), fx("b")));
  EXPECT_EQ(dir()->error(), FE_MOVE);
  EXPECT_EQ(get("a"), "first");
  EXPECT_EQ(get("b"), "second");

  // Not an existing empty folder either, which rename(2) would replace.
  EXPECT_FALSE(dir()->move_file(fx("full"), fx("empty")));
  EXPECT_EQ(dir()->error(), FE_MOVE);
  EXPECT_EQ(get("full/x"), "x");

  EXPECT_TRUE(dir()->move_file(fx("a"), fx("empty/c")));
  EXPECT_EQ(dir()->error(), FE_OK);
  EXPECT_EQ(get("empty/c"), "first");
  EXPECT_EQ(::access(at("a").c_str(), F_OK), -1);

  // "a" was moved away just above, so its absence gives FE_NOT_FOUND. An empty source name gives
  // FE_MOVE instead.
  EXPECT_FALSE(dir()->move_file(fx("a"), fx("d")));
  EXPECT_EQ(dir()->error(), FE_NOT_FOUND);
  EXPECT_FALSE(dir()->move_file(fx(""), fx("d")));
  EXPECT_EQ(dir()->error(), FE_MOVE);
}

// Error codes per case: an existing folder gives FE_MODIFY and an empty name gives FE_CREATE on
// create. A non-empty folder, a folder passed to delete_file, and an empty name all give
// FE_MODIFY. An absent file gives FE_NOT_FOUND.
TEST_F(DirectoryTest, DeletingAndMakingFolders) {
  put("f", "x");
  EXPECT_TRUE(dir()->create_directory(fx("new")));
  EXPECT_TRUE(std::filesystem::is_directory(at("new")));
  EXPECT_FALSE(dir()->create_directory(fx("new")));
  EXPECT_EQ(dir()->error(), FE_MODIFY);
  EXPECT_FALSE(dir()->create_directory(fx("")));
  EXPECT_EQ(dir()->error(), FE_CREATE);

  put("new/inside", "y");
  EXPECT_FALSE(dir()->remove_directory(fx("new")));  // not empty
  EXPECT_EQ(dir()->error(), FE_MODIFY);
  EXPECT_FALSE(dir()->delete_file(fx("new")));  // a folder is no file
  EXPECT_EQ(dir()->error(), FE_MODIFY);
  EXPECT_TRUE(dir()->delete_file(fx("new/inside")));
  EXPECT_TRUE(dir()->remove_directory(fx("new")));
  EXPECT_FALSE(std::filesystem::exists(at("new")));

  EXPECT_FALSE(dir()->delete_file(fx("absent")));
  EXPECT_EQ(dir()->error(), FE_NOT_FOUND);
  EXPECT_FALSE(dir()->delete_file(fx("")));
  EXPECT_EQ(dir()->error(), FE_MODIFY);
  EXPECT_TRUE(dir()->delete_file(fx("f")));
  EXPECT_EQ(dir()->error(), FE_OK);
}

// split_path rewrites its argument in place to the last component and returns the folder holding
// it. A bare name stays in this folder, and a leading slash goes to "/".
TEST_F(DirectoryTest, SplitPathOpensTheFolderPart) {
  ASSERT_EQ(::mkdir(at("sub").c_str(), 0755), 0);
  FXString path = fx("sub/file.txt");
  fs_ptr<fs_posix_directory> sub(dir()->split_path(path));
  ASSERT_TRUE(sub);
  EXPECT_EQ(u8(sub->path()), root_ + "/sub/");
  EXPECT_EQ(u8(path), "file.txt");

  path = fx("plain.txt");
  fs_ptr<fs_posix_directory> same(dir()->split_path(path));
  ASSERT_TRUE(same);
  EXPECT_EQ(u8(same->path()), root_ + "/");
  EXPECT_EQ(u8(path), "plain.txt");

  path = fx("/abs");
  fs_ptr<fs_posix_directory> top(dir()->split_path(path));
  ASSERT_TRUE(top);
  EXPECT_EQ(u8(top->path()), "/");
  EXPECT_EQ(u8(path), "abs");

  // clone gives a new object with the same path.
  fs_ptr<fs_posix_directory> copy(dir()->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(u8(copy->path()), root_ + "/");
}

// relation gives 0 for the same folder, including one reached through ".", 1 when the argument
// lies inside this folder, and 2 otherwise or for null. root_ + "x" shares a prefix but is not
// inside, so names are compared at a slash boundary.
TEST_F(DirectoryTest, RelationComparesPaths) {
  fs_ptr<fs_posix_directory> same(dir()->open_dir_path(fx(".")));
  fs_ptr<fs_posix_directory> inside(dir()->open_dir_path(fx("a/b")));
  fs_ptr<fs_posix_directory> sibling(fs_root()->open_dir_path(fx(root_ + "x")));
  fs_ptr<fs_posix_directory> upper(dir()->open_dir_path(fx("..")));
  EXPECT_EQ(dir()->relation(dir()), 0);
  EXPECT_EQ(dir()->relation(same.get()), 0);
  EXPECT_EQ(dir()->relation(inside.get()), 1);
  EXPECT_EQ(dir()->relation(sibling.get()), 2);  // a longer name is not inside
  EXPECT_EQ(dir()->relation(upper.get()), 2);
  EXPECT_EQ(upper->relation(dir()), 1);
  EXPECT_EQ(dir()->relation(nullptr), 2);
}

// The object is made before the folder exists, so self_entry looks at the disk when it is called.
// Its name is the last component, or "/" for the root. Once the folder is removed, self_entry
// gives null with FE_END.
TEST_F(DirectoryTest, SelfEntryDescribesTheFolder) {
  fs_ptr<fs_posix_directory> sub(dir()->open_dir_path(fx("me")));
  ASSERT_EQ(::mkdir(at("me").c_str(), 0755), 0);
  fs_ptr<fs_entry_iterator> self(sub->self_entry());
  ASSERT_TRUE(self);
  EXPECT_EQ(u8(self->name()), "me");
  EXPECT_EQ(self->kind(), FS_KIND_DIRECTORY);

  fs_ptr<fs_posix_directory> top(fs_root()->open_dir_path(fx("/")));
  fs_ptr<fs_entry_iterator> root_entry(top->self_entry());
  ASSERT_TRUE(root_entry);
  EXPECT_EQ(u8(root_entry->name()), "/");
  EXPECT_EQ(root_entry->kind(), FS_KIND_DIRECTORY);

  ASSERT_EQ(::rmdir(at("me").c_str()), 0);
  EXPECT_EQ(sub->self_entry(), nullptr);  // the object outlives its folder
  EXPECT_EQ(sub->error(), FE_END);
}

// The three totals must fall in order: total ≥ free ≥ available. df -B1 prints the size in bytes,
// and tail -1 drops its header. The test is skipped when df gives nothing that parses.
TEST_F(DirectoryTest, FreeSpaceAgreesWithDf) {
  uint64_t total = 0, free = 0, available = 0;
  dir()->free_space(total, free, available);
  ASSERT_EQ(dir()->error(), FE_OK);
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  EXPECT_LE(available, free);

  const std::string command = "df -B1 --output=size '" + root_ + "' 2>/dev/null | tail -1";
  FILE* df = ::popen(command.c_str(), "r");
  ASSERT_TRUE(df);
  unsigned long long df_total = 0;
  const int got = std::fscanf(df, "%llu", &df_total);
  ::pclose(df);
  if (got != 1) GTEST_SKIP() << "df printed no size";
  EXPECT_EQ(total, df_total);

  fs_ptr<fs_posix_directory> gone(dir()->open_dir_path(fx("gone")));
  gone->free_space(total, free, available);
  EXPECT_EQ(gone->error(), FE_NOT_FOUND);
  // The previous call left nonzero values in these variables. A zero sum shows that the failed
  // call overwrote them instead of leaving them.
  EXPECT_EQ(total + free + available, 0u);
}

// The kind comes from the file system type name together with the block and removable flags. Types
// it does not know, such as proc and overlay, give FS_KIND_UNKNOWN.
TEST(MountKindTest, FileSystemTypesAndDevices) {
  struct Case {
    const char* type;
    bool block;
    bool removable;
    fs_entry_kind expected;
  };
  const Case cases[] = {
      {"ext4", true, false, FS_KIND_FIXED},         {"vfat", true, true, FS_KIND_REMOVABLE},
      {"nfs4", false, false, FS_KIND_REMOTE},       {"cifs", false, false, FS_KIND_REMOTE},
      {"fuse.sshfs", false, false, FS_KIND_REMOTE}, {"tmpfs", false, false, FS_KIND_RAMDISK},
      {"iso9660", true, true, FS_KIND_CDROM},       {"proc", false, false, FS_KIND_UNKNOWN},
      {"overlay", false, false, FS_KIND_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(fs_kind_of_mount(c.type, c.block, c.removable), c.expected) << c.type;
}

// The mount table's own word for a folder's file system type.
std::string mount_type_of(const std::string& folder) {
  // Each mounts line is read as source, mount point and type, and getline drops the rest of the
  // line. A later match overwrites an earlier one, so the last mount listed at that point wins.
  std::ifstream mounts("/proc/self/mounts");
  std::string source, point, type, rest, found;
  while (mounts >> source >> point >> type && std::getline(mounts, rest))
    if (point == folder) found = type;
  return found;
}

// /proc gives FS_KIND_UNKNOWN with no error. /dev/shm is checked only where it really is tmpfs. A
// missing folder also gives FS_KIND_UNKNOWN but sets an error.
TEST(DriveKindTest, KnownMounts) {
  fs_ptr<fs_posix_directory> proc(fs_root()->open_dir_path(fx("/proc")));
  EXPECT_EQ(proc->drive_kind(), FS_KIND_UNKNOWN);
  EXPECT_EQ(proc->error(), FE_OK);
  if (mount_type_of("/dev/shm") == "tmpfs") {
    fs_ptr<fs_posix_directory> shm(fs_root()->open_dir_path(fx("/dev/shm")));
    EXPECT_EQ(shm->drive_kind(), FS_KIND_RAMDISK);
  }
  fs_ptr<fs_posix_directory> gone(fs_root()->open_dir_path(fx("/no/such/folder")));
  EXPECT_EQ(gone->drive_kind(), FS_KIND_UNKNOWN);
  EXPECT_NE(gone->error(), FE_OK);
}

// Only the root of a mount has a label. The test folder sits inside its volume, so asking for its
// label gives FE_READ, while "/" gives FE_OK.
TEST_F(DirectoryTest, VolumeLabelOnlyForAMountRoot) {
  dir()->volume_label();
  EXPECT_EQ(dir()->error(), FE_READ);  // a folder inside its volume
  fs_ptr<fs_posix_directory> top(fs_root()->open_dir_path(fx("/")));
  top->volume_label();
  EXPECT_EQ(top->error(), FE_OK);
}

// control fills the request with this same directory as an fs_raw_directory. create_unbuffered
// refuses, with FE_UNSUPPORTED, until sector_size has been called, and it also refuses a name that
// contains a folder part.
TEST_F(DirectoryTest, UnbufferedFilesThroughTheRawInterface) {
  // Not before the sector size is known.
  fs_raw_request request;
  EXPECT_EQ(dir()->control(&request), FE_OK);
  ASSERT_EQ(request.result, static_cast<fs_raw_directory*>(dir()));
  EXPECT_EQ(request.result->create_unbuffered(fx("raw")), nullptr);
  EXPECT_EQ(dir()->error(), FE_UNSUPPORTED);

  const uint32_t unit = request.result->sector_size();
  EXPECT_GE(unit, 512u);
  // unit & (unit − 1) is zero only for a power of two: 4096 & 4095 = 0, but 1536 & 1535 ≠ 0.
  EXPECT_EQ(unit & (unit - 1), 0u);
  EXPECT_EQ(request.result->create_unbuffered(fx("a/b")), nullptr);
  EXPECT_EQ(dir()->error(), FE_UNSUPPORTED);

  fs_ptr<fs_unbuffered_file> out(request.result->create_unbuffered(fx("raw")));
  ASSERT_TRUE(out) << dir()->error();
  void* data = nullptr;
  // The buffer is aligned to 4096 and spans two whole sectors, so the unbuffered write gets an
  // aligned buffer of a sector-multiple length.
  ASSERT_EQ(::posix_memalign(&data, 4096, 2 * unit), 0);
  std::memset(data, 's', 2 * unit);
  EXPECT_EQ(out->write(data, 2 * unit), 2 * unit);
  std::free(data);
  EXPECT_EQ(out->error(), FE_OK);
  // Releasing the file closes it before the contents are read back through a plain stream.
  out.reset();
  EXPECT_EQ(get("raw"), std::string(2 * unit, 's'));
}

TEST(ModulePathTest, IsThisProgram) {
  char buffer[4096];
  // readlink does not add a terminating NUL, so the string is built from the returned length n.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(u8(fs_module_path()), std::string(buffer, static_cast<size_t>(n)));
  // The same reference on both calls shows the path is read once and kept.
  EXPECT_EQ(&fs_module_path(), &fs_module_path());  // read once and kept
}

// The root is the folder that was current at the first use, whatever the
// current folder is later.
TEST_F(DirectoryTest, RootStaysWhereItWasMadeAfterAChdir) {
  // Checks that fs_root() keeps the folder it was made in, with a trailing slash, after the
  // process changes its current folder.
  fs_posix_directory* root = fs_root();
  const std::string before = u8(root->path());
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  // The root's path ends in a slash, but "/" is not doubled to "//".
  ASSERT_EQ(before, std::string(cwd) == "/" ? "/" : std::string(cwd) + "/");
  put("marker", "root-relative");
  const std::string from_root = std::filesystem::relative(at("marker"), cwd).string();

  // The results are stored before changing back, and checked only with EXPECT afterwards, so a
  // failed check cannot end the test while the current folder is still changed.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  EXPECT_EQ(fs_root(), root);
  EXPECT_EQ(u8(fs_root()->path()), before);
  // Relative names resolve against the root's folder, not the current one.
  fs_ptr<fs_reader> here(fs_root()->open_path(fx("marker")));
  const file_error here_error = fs_root()->error();
  fs_ptr<fs_reader> there(fs_root()->open_path(fx(from_root)));
  const bool opened_there = there != nullptr;
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(here, nullptr);
  EXPECT_EQ(here_error, FE_NOT_FOUND);
  EXPECT_TRUE(opened_there) << from_root;
}

}  // namespace
