/*
 * Tests the T_FileStream calls through which ICU reads its data files, served here from a
 * resource_store by way of the resourceOpener hook. SetUp writes a program file that is itself an
 * archive, holding a data file and a member with a wrong checksum, plus a loose file beside it. It
 * then points resourceOpener at a store built on that program. TearDown puts the previous opener
 * back before freeing the store.
 */
#include "platform/resources/icu_data_shim.h"

#include "platform/resources/resource_store.h"
#include "platform/resources/resources_fixture.h"
#include "platform/support/zip_writer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// ICU's files served from a test store: loose files and an archive.
class IcuDataShimTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    // 10003 bytes, so the reads below need more than one call.
    data_ = std::string(10000, 'd') + "end";
    zip_member damaged{"damaged.cnv", "converter table", false};
    // The CRC is off by one bit in both the central record and the local header, so the archive
    // opens and the fault shows only once the data is read.
    damaged.central_crc = crc32_of(damaged.data) ^ 1;
    zip_layout layout;
    std::string archive = write_zip({{"icudt72l.dat", data_, true}, damaged}, "", &layout);
    put_le32(archive, layout.local_headers[1] + zip_field::local_crc, *damaged.central_crc);
    put("app/prog", archive);
    put("app/loose.res", "loose");
    store_ = std::make_unique<resource_store>(wide(at("app/prog")));
    current_ = store_.get();
    saved_ = resourceOpener;
    // A lambda that captures nothing cannot reach the fixture, so it uses the static current_.
    resourceOpener = [](const char* name) { return current_->open(name); };
  }
  void TearDown() override {
    resourceOpener = saved_;
    store_.reset();
    ResourcesTest::TearDown();
  }

  static inline resource_store* current_ = nullptr;
  std::unique_ptr<resource_store> store_;
  resource_open_function saved_ = nullptr;
  std::string data_;
};

// Only names of the form ".\" plus a file name are served. Forward slashes, a bare name, a leading
// backslash, "." and "" all fail, as does a missing file or a null path.
TEST_F(IcuDataShimTest, OnlyPathsInTheDataDirectoryAreServed) {
  const struct {
    const char* path;
    bool opens;
  } cases[] = {
      {".\\icudt72l.dat", true},
      {".\\loose.res", true},
      {"./icudt72l.dat", false},
      {"icudt72l.dat", false},
      {"\\icudt72l.dat", false},
      {".", false},
      {"", false},
      {".\\missing.dat", false},
  };
  for (const auto& c : cases) {
    ResFile* file = T_FileStream_open(c.path);
    EXPECT_EQ(file != nullptr, c.opens) << c.path;
    if (file) {
      EXPECT_FALSE(T_FileStream_error(file)) << c.path;
    }
    // close is also called with null handles.
    T_FileStream_close(file);
  }
  EXPECT_EQ(T_FileStream_open(nullptr), nullptr);
}

// A read of 4000 returns 4000 and leaves endOfFile at 0. Asking for 100000 then returns the
// remaining 6003 and sets endOfFile to 1. A zero-length read returns 0.
TEST_F(IcuDataShimTest, ReadsAFileWholeAndFlagsItsEnd) {
  ResFile* file = T_FileStream_open(".\\icudt72l.dat");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(T_FileStream_size(file), static_cast<int32_t>(data_.size()));
  std::string got(data_.size() + 100, '\0');
  const int32_t first = T_FileStream_read(file, got.data(), 4000);
  EXPECT_EQ(first, 4000);
  EXPECT_EQ(file->endOfFile, 0);
  const int32_t rest = T_FileStream_read(file, got.data() + first, 100000);
  EXPECT_EQ(first + rest, static_cast<int32_t>(data_.size()));
  EXPECT_EQ(got.substr(0, data_.size()), data_);
  EXPECT_EQ(file->endOfFile, 1);
  EXPECT_FALSE(T_FileStream_error(file));
  EXPECT_EQ(T_FileStream_read(file, got.data(), 0), 0);
  T_FileStream_close(file);
}

// The 15-byte member comes back whole on the first read with no error. The checksum check fails
// after that, so the next read returns 0 with both the error and end flags set.
TEST_F(IcuDataShimTest, DamagedFileSetsBothFlags) {
  ResFile* file = T_FileStream_open(".\\damaged.cnv");
  ASSERT_NE(file, nullptr);
  char buffer[64];
  EXPECT_EQ(T_FileStream_read(file, buffer, sizeof buffer), 15);  // all of it, then the check
  EXPECT_FALSE(T_FileStream_error(file));
  EXPECT_EQ(T_FileStream_read(file, buffer, sizeof buffer), 0);
  EXPECT_TRUE(T_FileStream_error(file));
  EXPECT_EQ(file->endOfFile, 1);
  T_FileStream_close(file);
}

// For a null handle, error is true, size and reads give 0, and close does nothing.
TEST(IcuDataShim, NullHandleCountsAsAnError) {
  EXPECT_TRUE(T_FileStream_error(nullptr));
  EXPECT_EQ(T_FileStream_size(nullptr), 0);
  char c;
  EXPECT_EQ(T_FileStream_read(nullptr, &c, 1), 0);
  T_FileStream_close(nullptr);
}

}  // namespace
