// The skip table and the pattern matching under it: class numbers by last
// occurrence, ignore case through the collator in an 8-bit code page and in
// 16-bit units, units the collator ignores, and the fast matcher against
// the plain comparison at every byte offset on texts full of near misses.
#include "editor/core/search_params.h"

#include "editor/core/qv_encodings.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/coll.h>

namespace {

void setPattern(search_params& p, const std::string& bytes, bool ignoreCase) {
  std::memcpy(p.setPatternBuffer(uint32_t(bytes.size())), bytes.data(), bytes.size());
  p.ignoreCase = ignoreCase;
}

std::unique_ptr<icu::Collator> englishCollator() {
  UErrorCode status = U_ZERO_ERROR;
  return std::unique_ptr<icu::Collator>(icu::Collator::createInstance(icu::Locale("en_US"), status));
}

uint8_t classOf(const search_params& p, uint32_t unit) { return p.skipTable[unit]; }

// The match as the table defines it, tried at every byte offset.
long plainFind(const std::string& text, const std::string& pattern, const uint8_t* table, bool sixteenBit) {
  const std::size_t n = text.size(), m = pattern.size();
  auto unit = [&](const std::string& s, std::size_t at) -> uint32_t {
    return uint8_t(s[at]) | (uint32_t(uint8_t(s[at + 1])) << 8);
  };
  for (std::size_t s = 0; s + m <= n; ++s) {
    bool ok = true;
    if (sixteenBit) {
      for (std::size_t k = 0; ok && 2 * k + 1 < m; ++k)
        ok = table[unit(text, s + 2 * k)] == table[unit(pattern, 2 * k)];
      if (ok && m % 2) ok = text[s + m - 1] == pattern[m - 1];
    } else {
      for (std::size_t j = 0; ok && j < m; ++j) ok = table[uint8_t(text[s + j])] == table[uint8_t(pattern[j])];
    }
    if (ok) return long(s);
  }
  return -1;
}

long fastFind(const std::string& text, const std::string& pattern, const uint8_t* table, bool sixteenBit) {
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* hit = qv_findPattern(t, text.size(), reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size(),
                                      table, sixteenBit);
  return hit ? long(hit - t) : -1;
}

class search_table : public testing::Test {
 protected:
  void SetUp() override { qv_openConverters(); }
  void TearDown() override { qv_closeConverters(); }
};

}  // namespace

// Each unit's class is its distance from the end of its last occurrence;
// units not in the pattern have the length.
TEST_F(search_table, ClassesByLastOccurrence) {
  search_params p;
  setPattern(p, "abcab", false);
  p.buildSkipTable(false, nullptr, nullptr);
  ASSERT_FALSE(p.skipTableIs16Bit());
  EXPECT_EQ(classOf(p, 'b'), 0);
  EXPECT_EQ(classOf(p, 'a'), 1);
  EXPECT_EQ(classOf(p, 'c'), 2);
  EXPECT_EQ(classOf(p, 'A'), 5);
  EXPECT_EQ(classOf(p, 0), 5);
  // A table once built is kept; a new pattern drops it.
  const uint8_t* table = p.skipTable.get();
  p.buildSkipTable(false, nullptr, nullptr);
  EXPECT_EQ(p.skipTable.get(), table);
  setPattern(p, "xy", false);
  EXPECT_EQ(p.skipTable, nullptr);
}

// Ignoring case in an 8-bit code page, a letter's class holds its capital
// and accented forms; the controls the collator would ignore altogether
// stand for themselves (else every control would match every other), and
// so does a byte the code page does not map.
TEST_F(search_table, IgnoreCaseClassesInAnEightBitCodePage) {
  auto collator = englishCollator();
  search_params p;
  p.encodingIndex = qv_findCharsetByName("windows-1252");
  setPattern(p, std::string("e\x81\x01", 3), true);
  p.buildSkipTable(false, qv_encodingConverter(p.encodingIndex), collator.get());
  const uint8_t e = classOf(p, 'e');
  EXPECT_EQ(e, 2);
  for (uint8_t form : {uint8_t('E'), uint8_t(0xE9), uint8_t(0xC9), uint8_t(0xEB), uint8_t(0xC8)})
    EXPECT_EQ(classOf(p, form), e) << int(form);
  EXPECT_EQ(classOf(p, 'f'), 3);
  EXPECT_EQ(classOf(p, 0x81), 1) << "U+0081, a control";
  EXPECT_EQ(classOf(p, 0x8D), 3);
  EXPECT_EQ(classOf(p, 0x01), 0);
  EXPECT_EQ(classOf(p, 0x02), 3);
  EXPECT_EQ(classOf(p, 0x00), 3);

  search_params greek;
  greek.encodingIndex = qv_findCharsetByName("iso-8859-7");
  setPattern(greek, "\xAE", true);  // no character in ISO Greek
  greek.buildSkipTable(false, qv_encodingConverter(greek.encodingIndex), collator.get());
  EXPECT_EQ(classOf(greek, 0xAE), 0);
  for (uint32_t b = 0; b < 256; ++b) {
    if (b != 0xAE) {
      EXPECT_EQ(classOf(greek, b), 1) << b;
    }
  }
}

// In 16-bit mode the table has a class for every 16-bit unit, with or
// without ignore case; ignoring case, "é" takes in "É" and "e" but not "f".
TEST_F(search_table, SixteenBitTablesAlways) {
  auto collator = englishCollator();
  for (bool ignoreCase : {false, true}) {
    SCOPED_TRACE(ignoreCase);
    search_params p;
    setPattern(p, std::string("\xE9\0x\0", 4), ignoreCase);
    p.buildSkipTable(true, nullptr, collator.get());
    ASSERT_TRUE(p.skipTableIs16Bit());
    EXPECT_EQ(classOf(p, 0xE9), 1);
    EXPECT_EQ(classOf(p, 'x'), 0);
    EXPECT_EQ(classOf(p, 0xC9), ignoreCase ? 1 : 2);
    EXPECT_EQ(classOf(p, 'E'), ignoreCase ? 1 : 2);
    EXPECT_EQ(classOf(p, 0x0118), ignoreCase ? 1 : 2);  // Ę
    EXPECT_EQ(classOf(p, 'f'), 2);
    EXPECT_EQ(classOf(p, 0xFFFF), 2);
  }
  // The table follows the mode it is asked for.
  search_params p;
  setPattern(p, "ab", false);
  p.buildSkipTable(false, nullptr, nullptr);
  EXPECT_FALSE(p.skipTableIs16Bit());
  p.buildSkipTable(true, nullptr, nullptr);
  EXPECT_TRUE(p.skipTableIs16Bit());
}

// The matcher finds what the comparison at every byte offset finds, for
// exact, case-insensitive and 16-bit tables, on texts of few letters
// (full of partial matches) and with patterns of 1 to 48 bytes.
TEST_F(search_table, MatcherAgreesWithThePlainComparison) {
  auto collator = englishCollator();
  std::mt19937 random(20240531);
  const std::string letters = std::string("aAbB\xE1\xC1 \0", 8);
  auto randomText = [&](std::size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = letters[random() % letters.size()];
    return s;
  };
  int found = 0;
  for (int round = 0; round < 600; ++round) {
    const bool sixteenBit = round % 3 == 2;
    const bool ignoreCase = round % 2 == 1;
    const std::size_t m = 1 + random() % search_params::max_pattern_length;
    std::string text = randomText(300 + random() % 3000);
    // Most patterns are cut from the text, so that they occur.
    std::string pattern = randomText(m);
    if (round % 4 != 0 && text.size() > m) pattern = text.substr(random() % (text.size() - m), m);
    search_params p;
    p.encodingIndex = qv_findCharsetByName("windows-1252");
    setPattern(p, pattern, ignoreCase);
    p.buildSkipTable(sixteenBit, qv_encodingConverter(p.encodingIndex), collator.get());
    const long expected = plainFind(text, pattern, p.skipTable.get(), sixteenBit);
    ASSERT_EQ(fastFind(text, pattern, p.skipTable.get(), sixteenBit), expected)
        << "round " << round << " m " << m << (sixteenBit ? " 16-bit" : "") << (ignoreCase ? " ignore case" : "");
    if (expected >= 0) ++found;
  }
  EXPECT_GT(found, 300);
}
