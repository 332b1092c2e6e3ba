/*
 * Tests how a program finds its resources. A loose file in the program's own folder is used first.
 * Otherwise the member comes from an archive, which is either the `.dat` file beside the program
 * or, when that is absent, a zip appended to the program file itself. readResource reaches the
 * store through the replaceable resourceOpener hook, and it hands back a whole buffer or nothing.
 * Each fixture makes a program file from a real executable followed by a zip, and tests add loose
 * files or a beside archive before building the store. The hook lambdas capture nothing and reach
 * their store through a static pointer.
 */
#include "platform/resources/resource_store.h"

#include "platform/resources/resources_fixture.h"
#include "platform/resources/zip_archive.h"
#include "platform/support/text.h"
#include "platform/support/zip_writer.h"

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Only the last path component's extension is replaced. A dot in a folder name, or a leading dot,
// starts none, so "/usr/bin/qv" just gains ".dat". A trailing dot counts as an empty extension,
// and a path that ends in a slash, or is empty, yields an empty string.
TEST(ResourceArchivePath, ReplacesTheFileNamesOwnExtension) {
  const struct {
    const char* program;
    const char* archive;
  } cases[] = {
      {"/tools/disk.edit.exe", "/tools/disk.edit.dat"},
      {"/usr/bin/qv", "/usr/bin/qv.dat"},
      {"/opt/app.v1/qv", "/opt/app.v1/qv.dat"},  // a folder's dot is no extension
      {"/opt/app.v1/qv.bin", "/opt/app.v1/qv.dat"},
      {"/x/.qv", "/x/.qv.dat"},  // a leading dot hides the file, it starts no extension
      {"/x/.qv.bin", "/x/.qv.dat"},
      {"/x/qv.", "/x/qv.dat"},
      {"qv.exe", "qv.dat"},
      {"/x/", ""},
      {"", ""},
  };
  // The program path is streamed with each failure, so a bad case can be told apart from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(u8(resourceArchivePath(wide(c.program))), c.archive) << c.program;
}

// A program folder with a program file that carries an archive of its own.
class ResourceStoreTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    // The folder name holds a dot, so every test also checks that the folder's dot is not taken
    // for the program's extension.
    program_ = at("app.v1/prog.bin");
    // The zip follows the bytes of a real executable, so the archive starts well inside the file.
    // The third field tells whether a member is deflated, so image.png is stored and the other two
    // are deflated.
    put("app.v1/prog.bin", slurp("/bin/true") + write_zip({{"qv.msg", "appended catalog", true},
                                                           {"image.png", "appended image", false},
                                                           {"only-appended.txt", "appended only", true}}));
  }

  std::string read(resource_store& store, const char* name) {
    // A null stream becomes the "<missing>" marker, which tests compare against in the same way as
    // real contents.
    fs_ptr<fs_reader> stream(store.open(name));
    if (!stream) return "<missing>";
    return read_whole(stream.get()).data;
  }

  std::string program_;
};

// A loose image.png shadows the appended member of the same name, while names with no loose file
// still fall through to the archive.
TEST_F(ResourceStoreTest, LooseFileInTheProgramFolderComesBeforeTheArchive) {
  put("app.v1/image.png", "loose image");
  resource_store store(wide(program_));
  EXPECT_EQ(read(store, "image.png"), "loose image");
  EXPECT_EQ(read(store, "qv.msg"), "appended catalog");
  EXPECT_EQ(read(store, "only-appended.txt"), "appended only");
  EXPECT_EQ(read(store, "absent.txt"), "<missing>");
}

// prog.dat exists before the store is built, so the beside archive is the only archive used.
TEST_F(ResourceStoreTest, ArchiveBesideTheProgramReplacesTheAppendedOne) {
  put("app.v1/prog.dat", write_zip({{"qv.msg", "catalog beside", true}}));
  resource_store store(wide(program_));
  EXPECT_EQ(read(store, "qv.msg"), "catalog beside");
  // The appended archive is not consulted, even for what the other lacks.
  EXPECT_EQ(read(store, "only-appended.txt"), "<missing>");
}

TEST_F(ResourceStoreTest, ArchiveMembersMatchWithoutCaseAndWithBackslashes) {
  put("app.v1/prog.dat", write_zip({{"images/24-save.png", "save", false}}));
  resource_store store(wide(program_));
  // The lookup name is in upper case and uses a backslash, yet it matches the stored lower-case,
  // slash-separated name.
  EXPECT_EQ(read(store, "IMAGES\\24-SAVE.PNG"), "save");
}

TEST_F(ResourceStoreTest, NothingOutsideTheProgramFolderIsALooseResource) {
  put("secret.txt", "outside");
  put("cwd/stray.txt", "in the current folder");
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // The working folder is moved to one holding stray.txt, so a store that searched the current
  // folder would find it.
  ASSERT_EQ(::chdir(at("cwd").c_str()), 0);
  resource_store store(wide(program_));
  const std::string stray = read(store, "stray.txt");
  const std::string climbing = read(store, "../secret.txt");
  const std::string absolute = read(store, at("secret.txt").c_str());
  // Results are captured while the odd working folder is in force, and the folder is restored
  // before checking, so later tests run from where they began.
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(stray, "<missing>");
  EXPECT_EQ(climbing, "<missing>");
  EXPECT_EQ(absolute, "<missing>");
}

// The program file is a bare executable with no zip, and there is no .dat beside it.
TEST_F(ResourceStoreTest, UnreadableArchiveStaysCachedAndLooseFilesStillServe) {
  put("app.v1/plain", slurp("/bin/true"));
  put("app.v1/loose.txt", "loose");
  resource_store store(wide(at("app.v1/plain")));
  EXPECT_EQ(read(store, "qv.msg"), "<missing>");
  // The failed parse still leaves an archive object, and that object carries FE_BAD_FORMAT.
  ASSERT_NE(store.archive(), nullptr);
  EXPECT_EQ(store.archive()->error(), FE_BAD_FORMAT);
  zip_archive* cached = store.archive();
  EXPECT_EQ(read(store, "qv.msg"), "<missing>");
  // The same pointer comes back, so the broken archive is not parsed again on each lookup.
  EXPECT_EQ(store.archive(), cached);
  EXPECT_EQ(read(store, "loose.txt"), "loose");
}

// The program file does not exist yet, so no archive object is kept, unlike the unreadable case
// above.
TEST_F(ResourceStoreTest, MissingProgramFileIsTriedAgainLater) {
  resource_store store(wide(at("later/prog")));
  EXPECT_EQ(read(store, "qv.msg"), "<missing>");
  EXPECT_EQ(store.archive(), nullptr);
  // The file written now is a bare zip with no executable before it. The same store finds it on
  // the next lookup.
  put("later/prog", write_zip({{"qv.msg", "arrived", false}}));
  EXPECT_EQ(read(store, "qv.msg"), "arrived");
}

// readResource goes through resourceOpener; point it at a test store.
class ReadResourceTest : public ResourceStoreTest {
 protected:
  void SetUp() override {
    ResourceStoreTest::SetUp();
    zip_member damaged{"damaged.png", "these bytes are fine", false};
    // A single CRC bit is flipped, so the member's headers all parse and only the data check can
    // fail.
    damaged.central_crc = crc32_of(damaged.data) ^ 0x100;
    zip_layout layout;
    // The layout receives the offsets of each local header and central record, so fields can be
    // patched afterwards.
    std::string archive = write_zip({{"image.png", std::string(70000, 'i'), true},
                                     damaged,
                                     {"empty.png", "", false},
                                     {"short.png", "short", false}},
                                    "", &layout);
    // The local CRC is set to match the damaged central one; otherwise the header mismatch would
    // be caught before the data check.
    put_le32(archive, layout.local_headers[1] + zip_field::local_crc, *damaged.central_crc);
    // short.png claims 10 bytes but holds 5.
    put_le32(archive, layout.local_headers[3] + zip_field::local_size, 10);
    // Both size fields are patched, so the headers agree and the damage shows only when the stream
    // runs out early.
    put_le32(archive, layout.central_records[3] + zip_field::central_size, 10);
    put("app.v1/prog.dat", archive);
    // The store is built after prog.dat is written, so it uses the beside archive.
    store_ = std::make_unique<resource_store>(wide(program_));
    current_ = store_.get();
    saved_ = resourceOpener;
    // The hook lambda captures nothing and reaches the fixture's store through the static pointer
    // current_.
    resourceOpener = [](const char* name) { return current_->open(name); };
  }
  void TearDown() override {
    // The hook is restored before the store is destroyed, so it never refers to a freed store.
    resourceOpener = saved_;
    store_.reset();
    ResourceStoreTest::TearDown();
  }

  struct owned {
    unsigned char* data;
    FXuint size;
    // Buffers from readResource are freed here with delete[], as the test below does for a bare
    // call.
    ~owned() { delete[] data; }
  };
  static owned read_resource(const char* name) {
    // The size starts at a non-zero value, so a failed read is seen to reset it to 0.
    FXuint size = 12345;
    unsigned char* data = readResource(name, &size);
    return {data, size};
  }

  static inline resource_store* current_ = nullptr;
  std::unique_ptr<resource_store> store_;
  resource_open_function saved_ = nullptr;
};

TEST_F(ReadResourceTest, ReadsTheWholeResourceAndGivesItsSize) {
  put("app.v1/loose.bin", "loose bytes");
  owned loose = read_resource("loose.bin");
  ASSERT_NE(loose.data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(loose.data), loose.size), "loose bytes");

  owned member = read_resource("image.png");
  ASSERT_NE(member.data, nullptr);
  // The 70000-byte deflated member comes back byte for byte, together with its full size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(member.data), member.size), std::string(70000, 'i'));

  // The size argument may be left out.
  unsigned char* bare = readResource("image.png");
  EXPECT_NE(bare, nullptr);
  delete[] bare;
}

TEST_F(ReadResourceTest, MissingEmptyShortAndDamagedResourcesGiveNothing) {
  // Each case fails differently. The name is absent; the member is empty; the stream ends before
  // the stated 10 bytes; or the CRC does not match. Every one must give a null buffer and a size
  // of 0.
  for (const char* name : {"absent.png", "empty.png", "short.png", "damaged.png"}) {
    owned r = read_resource(name);
    EXPECT_EQ(r.data, nullptr) << name;
    EXPECT_EQ(r.size, 0u) << name;
  }
}

// A 122-byte archive beside the program whose one stored member states
// 0xFFFFFFFF bytes: refused before a buffer of that size is asked for.
TEST_F(ResourceStoreTest, StoredMemberStatingMoreThanItHoldsIsRefusedUnallocated) {
  zip_layout layout;
  std::string archive = write_zip({{"big.png", "ten bytes!", false}}, "", &layout);
  // Checking the archive's exact size confirms the layout the patches below rely on.
  ASSERT_EQ(archive.size(), 122u);
  put_le32(archive, layout.local_headers[0] + zip_field::local_size, 0xFFFFFFFFu);
  // The same huge size goes into both headers, so they agree and no mismatch check refuses the
  // member before its size matters.
  put_le32(archive, layout.central_records[0] + zip_field::central_size, 0xFFFFFFFFu);
  put("app.v1/prog.dat", archive);

  // A static lets the capture-free hook lambda reach this test's store.
  static resource_store* current = nullptr;
  resource_store store(wide(program_));
  current = &store;
  const resource_open_function saved = resourceOpener;
  resourceOpener = [](const char* name) { return current->open(name); };
  // The size starts at 1, so the failed call is seen to reset it to 0.
  FXuint size = 1;
  unsigned char* data = readResource("big.png", &size);
  // The read is repeated inside a forked child that measures its peak address space. A buffer
  // sized by the stated 0xFFFFFFFF bytes, about 4 GiB, would far exceed small_allocation.
  const long long growth = address_space_growth([] { delete[] readResource("big.png"); });
  // The hook is restored before any expectation runs, so later code does not see a hook pointing
  // at this local store.
  resourceOpener = saved;

  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  delete[] data;
  // A negative growth would mean the child could not be measured, so it counts as a failure too.
  EXPECT_GE(growth, 0);
  EXPECT_LT(growth, small_allocation);
}

}  // namespace
