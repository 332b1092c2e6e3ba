// Searching image drives for a pattern through the sector cache: matches
// across the boundary between two chunks (1 MiB of sectors, 128 sectors of
// 8 KiB), on the range's last byte, at a fixed sector offset, ignoring case
// (also accented forms of an 8-bit code page, and under every default
// locale), in 16-bit mode at odd offsets, unsaved edits, and a read error
// that ends the search.
#include "editor/core/block_search.h"

#include "editor/core/qv_encodings.h"
#include "editor/core/search_params.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/recorded_report.h"
#include "platform/look/FXZApp.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unicode/coll.h>

namespace {

constexpr uint32_t S = 512;
// Two chunks and some.
const uint32_t C = qv_searchChunkSectors(S);
const uint32_t sectors = 2 * C + 200;
const std::string needle = "Kelvandrix#1";  // 12 bytes

void setPattern(search_params& p, const std::string& bytes, bool ignoreCase) {
  std::memcpy(p.setPatternBuffer(uint32_t(bytes.size())), bytes.data(), bytes.size());
  p.ignoreCase = ignoreCase;
}

struct where {
  uint32_t sector;
  uint32_t offset;
};

// The drive of an image of `count` sectors of `size` bytes whose bytes at
// each place are the ones given.
std::unique_ptr<image_drives> imageWith(const std::vector<std::pair<where, std::string>>& placed, uint32_t size = S,
                                        uint32_t count = sectors) {
  const std::string entry = size == 512 ? "disk.img" : "disk.img?sector=" + std::to_string(size);
  return std::make_unique<image_drives>(
      std::vector<std::string>{entry}, uint64_t(count) * size, [&](const tool_temp_dir& dir) {
        // Zeros around the placed bytes: random ones
        // hold a short pattern, ignoring case, now and
        // then, ahead of the one placed.
        const std::string image = dir.file("disk.img");
        std::filesystem::resize_file(image, 0);
        std::filesystem::resize_file(image, uint64_t(count) * size);
        for (const auto& [at, bytes] : placed)
          dd_write(dir.file("disk.img"), 1, uint64_t(at.sector) * size + at.offset, bytes);
      });
}

std::unique_ptr<icu::Collator> englishCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("en_US"), status));
  EXPECT_TRUE(U_SUCCESS(status));
  return c;
}

class block_search : public editor_test {
 protected:
  void SetUp() override { qv_openConverters(); }
  void TearDown() override {
    qv_closeConverters();
    editor_test::TearDown();
  }
};

}  // namespace

// Where a match lies and where the search starts: the first hit from the
// start is the one found, also across the boundaries of the chunks (the
// first chunk's last sector goes on into the second chunk, which is
// searched with that sector before it), in sectors of 512 bytes (chunks of
// 1 MiB) and of 8 KiB (chunks of 128 sectors), and when it ends on the
// last byte of the range.
TEST_F(block_search, FindsTheFirstMatchFromTheStart) {
  struct Case {
    const char* name;
    where placed;
    where start;
    uint32_t last;
    bool found;
    where expected;
  };
  for (const uint32_t size : {512u, 8192u}) {
    const uint32_t c = qv_searchChunkSectors(size);
    const uint32_t n = 2 * c + 20;
    SCOPED_TRACE(testing::Message() << size << "-byte sectors, chunks of " << c);
    const Case cases[] = {
        {"at the start itself", {3, 7}, {3, 7}, n - 1, true, {3, 7}},
        {"just before the start is not seen", {3, 7}, {3, 8}, n - 1, false, {n - 1, size - 1}},
        {"across the first chunk boundary", {c - 1, size - 6}, {0, 0}, n - 1, true, {c - 1, size - 6}},
        {"into the first chunk's last sector", {c - 2, size - 6}, {0, 0}, n - 1, true, {c - 2, size - 6}},
        {"across the second chunk boundary", {2 * c - 1, size - 7}, {0, 0}, n - 1, true, {2 * c - 1, size - 7}},
        {"in the first chunk's last sector", {c - 1, 20}, {0, 0}, n - 1, true, {c - 1, 20}},
        {"from inside the first chunk", {c + 5, 0}, {100, 300}, n - 1, true, {c + 5, 0}},
        {"ending on the last byte", {n - 1, size - 12}, {0, 0}, n - 1, true, {n - 1, size - 12}},
        {"ending on the last byte of a shorter range", {c + 3, size - 12}, {0, 0}, c + 3, true, {c + 3, size - 12}},
        {"one byte past the range", {c + 3, size - 11}, {0, 0}, c + 3, false, {c + 3, size - 1}},
        {"a range of one sector", {9, 100}, {9, 0}, 9, true, {9, 100}},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      auto drives = imageWith({{k.placed, needle}}, size, n);
      search_params p;
      setPattern(p, needle, false);
      disk_position found;
      const disk_position start = at(drives->disk(1), k.start.sector, k.start.offset, PANE_CHAR, NIBBLE_LOW);
      EXPECT_EQ(qv_searchBlock(&found, start, k.last, p, false, qv_encodingConverter(p.encodingIndex), nullptr),
                k.found);
      EXPECT_EQ(found.sector, k.expected.sector);
      EXPECT_EQ(found.offset, k.expected.offset);
      EXPECT_EQ(found.disk, drives->disk(1));
      EXPECT_EQ(found.pane, PANE_CHAR) << "the start's pane is kept";
      EXPECT_EQ(found.nibble, NIBBLE_LOW);
      qv_closeEditorLists();
    }
  }
}

// With a fixed sector offset only that offset of each sector is tried: the
// same bytes one byte further on are passed over, and a start past the
// offset begins with the next sector. A match at the offset may run into
// the next sector, across a chunk boundary too.
TEST_F(block_search, AtAFixedOffsetOnlyThatOffsetOfEverySector) {
  auto drives = imageWith({{{50, 4}, needle}, {{90, 3}, needle}, {{C - 1, 505}, needle}});
  disk_w* d = drives->disk(1);
  search_params p;
  setPattern(p, needle, false);
  p.atFixedOffset = true;
  p.sectorOffset = 3;
  disk_position found;
  ASSERT_TRUE(
      qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex), nullptr));
  EXPECT_EQ(found.sector, 90u);
  EXPECT_EQ(found.offset, 3u);
  EXPECT_FALSE(
      qv_searchBlock(&found, at(d, 90, 4), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex), nullptr));
  EXPECT_EQ(found.sector, sectors - 1);
  EXPECT_EQ(found.offset, S - 1);
  p.sectorOffset = 505;
  ASSERT_TRUE(
      qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex), nullptr));
  EXPECT_EQ(found.sector, C - 1);
  EXPECT_EQ(found.offset, 505u);
  // An offset beyond the sector lies in no sector.
  p.sectorOffset = S;
  EXPECT_FALSE(
      qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex), nullptr));
}

// "abc" ignoring case finds "ABC" and "ÁbÇ" (Windows Western bytes C1 62
// C7), whichever comes first; case-sensitive it finds only itself.
TEST_F(block_search, IgnoringCaseFindsCapitalAndAccentedForms) {
  auto drives = imageWith({{{30, 100}, "ABC"},
                           {{20, 200},
                            "\xC1"
                            "b"
                            "\xC7"},
                           {{60, 0}, "abc"}});
  disk_w* d = drives->disk(1);
  auto collator = englishCollator();
  search_params p;
  p.encodingIndex = qv_findCharsetByName("windows-1252");
  ASSERT_GE(p.encodingIndex, 0);
  setPattern(p, "abc", true);
  disk_position found;
  ASSERT_TRUE(qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex),
                             collator.get()));
  EXPECT_EQ(found.sector, 20u);
  EXPECT_EQ(found.offset, 200u);
  ASSERT_TRUE(qv_searchBlock(&found, at(d, 20, 201), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex),
                             collator.get()));
  EXPECT_EQ(found.sector, 30u);
  EXPECT_EQ(found.offset, 100u);
  EXPECT_EQ(collator->getStrength(), icu::Collator::TERTIARY) << "the collator's strength is given back";

  // Case-sensitive: the table is built again for the new rule.
  p.ignoreCase = false;
  ASSERT_TRUE(qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex),
                             collator.get()));
  EXPECT_EQ(found.sector, 60u);
  EXPECT_EQ(found.offset, 0u);
}

// Ignoring case with the collator the application makes for its default
// locale: "zebra" finds "Zebra" in every locale, also in the one ICU gives
// a process started under LANG=C.UTF-8, LANG=C or LANG=POSIX (en_US_POSIX,
// whose own collation tells case apart at every strength), in the C and
// POSIX locales named as such, and in the root locale.
TEST_F(block_search, IgnoringCaseWorksInEveryDefaultLocale) {
  auto drives = imageWith({{{70, 3}, "Zebra"}, {{90, 0}, "zebra"}});
  disk_w* d = drives->disk(1);
  for (const char* name : {"en_US_POSIX", "C", "POSIX", "", "en_US", "de_DE"}) {
    SCOPED_TRACE(std::string("default locale \"") + name + "\"");
    std::unique_ptr<icu::Collator> collator(FXZApp::createCollator(icu::Locale(name)));
    ASSERT_NE(collator, nullptr);
    search_params p;
    p.encodingIndex = qv_findCharsetByName("cp437");
    setPattern(p, "zebra", true);
    disk_position found;
    ASSERT_TRUE(qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex),
                               collator.get()));
    EXPECT_EQ(found.sector, 70u);
    EXPECT_EQ(found.offset, 3u);
  }
}

// In the "utf-16" code page the pattern's units are 16-bit: ignoring case
// "Héllo" finds "HÉLLO" starting at an odd byte, and a case-sensitive search
// (whose table must be one of 16-bit units too) finds only the exact text.
TEST_F(block_search, SixteenBitUnitsAtAnyByte) {
  const std::string lower("H\0\xE9\0l\0l\0o\0", 10);
  const std::string upper("H\0\xC9\0L\0L\0O\0", 10);
  auto drives = imageWith({{{40, 101}, upper}, {{70, 33}, lower}});
  disk_w* d = drives->disk(1);
  auto collator = englishCollator();
  search_params p;
  p.encodingIndex = qv_findCharsetByName("utf-16");
  setPattern(p, lower, true);
  disk_position found;
  ASSERT_TRUE(
      qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, true, qv_encodingConverter(p.encodingIndex), collator.get()));
  EXPECT_EQ(found.sector, 40u);
  EXPECT_EQ(found.offset, 101u);
  EXPECT_TRUE(p.skipTableIs16Bit());

  p.ignoreCase = false;
  ASSERT_TRUE(
      qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, true, qv_encodingConverter(p.encodingIndex), collator.get()));
  EXPECT_TRUE(p.skipTableIs16Bit()) << "16-bit mode reads the table with 16-bit units";
  EXPECT_EQ(found.sector, 70u);
  EXPECT_EQ(found.offset, 33u);
}

// A pattern of an odd length in 16-bit mode compares its last byte too:
// "A\0C" does not match "A\0B".
TEST_F(block_search, OddPatternIn16BitModeComparesEveryByte) {
  auto drives = imageWith(
      {{{10, 0}, std::string("X\0B", 3)}, {{11, 0}, std::string("A\0C", 3)}, {{12, 5}, std::string("A\0B", 3)}});
  disk_w* d = drives->disk(1);
  auto collator = englishCollator();
  for (bool ignoreCase : {false, true}) {
    SCOPED_TRACE(ignoreCase);
    search_params p;
    p.encodingIndex = qv_findCharsetByName("utf-16");
    setPattern(p, std::string("A\0B", 3), ignoreCase);
    disk_position found;
    ASSERT_TRUE(qv_searchBlock(&found, at(d, 9, 0), sectors - 1, p, true, qv_encodingConverter(p.encodingIndex),
                               collator.get()));
    EXPECT_EQ(found.sector, 12u);
    EXPECT_EQ(found.offset, 5u);
  }
}

// The search reads the sector cache: an unsaved edit is found, and the
// disk's bytes under it are not.
TEST_F(block_search, SearchesUnsavedEdits) {
  auto drives = imageWith({{{80, 10}, needle}});
  disk_w* d = drives->disk(1);
  sector_buffer* edited = qv_bufferForPosition(at(d, 80, 0));
  const std::string other = "Kelvandrix#2";
  ASSERT_TRUE(edited->setBytes(reinterpret_cast<const uint8_t*>(other.data()), 12, at(d, 80, 10), 10, true));
  ASSERT_TRUE(qv_bufferForPosition(at(d, 150, 0))
                  ->setBytes(reinterpret_cast<const uint8_t*>(needle.data()), 12, at(d, 150, 0), 300, true));
  search_params p;
  setPattern(p, needle, false);
  disk_position found;
  ASSERT_TRUE(
      qv_searchBlock(&found, at(d, 0, 0), sectors - 1, p, false, qv_encodingConverter(p.encodingIndex), nullptr));
  EXPECT_EQ(found.sector, 150u);
  EXPECT_EQ(found.offset, 300u);
}

// An unreadable sector ends the search with its read error; the position
// is the start of the chunk that could not be read.
TEST_F(block_search, ReadErrorEndsTheSearch) {
  const uint32_t bad = C + 100;
  image_drives drives({"disk.img?bad=" + std::to_string(bad)}, uint64_t(sectors) * S, [&](const tool_temp_dir& dir) {
    dd_write(dir.file("disk.img"), 1, uint64_t(bad + 50) * S, needle);
  });
  recorded_report report;
  search_params p;
  setPattern(p, needle, false);
  disk_position found;
  EXPECT_FALSE(qv_searchBlock(&found, at(drives.disk(1), 5, 9), sectors - 1, p, false,
                              qv_encodingConverter(p.encodingIndex), nullptr));
  EXPECT_EQ(report.said, std::vector<std::string>{"read " + std::to_string(bad)});
  // The first chunk held sectors 5 to C + 4; the second one starts after.
  EXPECT_EQ(found.sector, C + 5);
  EXPECT_EQ(found.offset, 0u);
}
