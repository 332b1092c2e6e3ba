#include "editor/core/search_params.h"

#include "editor/core/key_char.h"
#include "editor/core/pattern_matcher.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/coll.h>
#include <unicode/utf16.h>

namespace {

constexpr uint32_t byte_units = 256;
constexpr uint32_t word_units = 65536;

// The collator of a search that was given none.
icu::Collator* fallbackCollator() {
  static icu::Collator* collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Collator* c = icu::Collator::createInstance(icu::Locale("en_US"), status);
    if (U_FAILURE(status)) {
      delete c;
      c = nullptr;
    }
    return c;
  }();
  return collator;
}

// The characters of the table's units and their primary sort keys. A unit
// with no character in the code page has none; a unit whose character the
// collator ignores entirely (controls, format characters) or a lone
// surrogate has no key: such a unit stands only for itself, or else every
// one of them would match every other.
struct unit_keys {
  std::vector<bool> converts;
  std::vector<std::string> keys;  // empty: no key

  unit_keys(uint32_t entries, bool sixteenBit, UConverter* converter, icu::Collator& collator)
      : converts(entries, false), keys(entries) {
    uint8_t key[256];
    for (uint32_t u = 0; u < entries; ++u) {
      UChar c = 0;
      if (sixteenBit)
        c = UChar(u);
      else if (!qv_byteToUnicode(converter, &c, uint8_t(u)))
        continue;
      converts[u] = true;
      if (U16_IS_SURROGATE(c)) continue;
      const int32_t length = collator.getSortKey(&c, 1, key, int32_t(sizeof key));
      // The key ends with its terminating zero; a key of the level
      // separators alone means the character has no primary weight.
      if (length <= 0 || length > int32_t(sizeof key)) continue;
      if (key[0] <= 1) continue;
      // Only the primary weights, up to the first level separator.
      int32_t end = 0;
      while (end < length && key[end] > 1) ++end;
      keys[u].assign(reinterpret_cast<const char*>(key), std::size_t(end));
    }
  }
};

}  // namespace

uint8_t* search_params::setPatternBuffer(uint32_t n) {
  dropSkipTable();
  pattern.reset(n ? new uint8_t[n]() : nullptr);
  patternLength = n;
  return pattern.get();
}

void search_params::dropSkipTable() {
  skipTable.reset();
  table16 = false;
  tableIgnoresCase = false;
}

void search_params::free() {
  pattern.reset();
  patternLength = 0;
  dropSkipTable();
}

void search_params::buildSkipTable(bool sixteenBit, UConverter* converter, icu::Collator* collator) {
  if (skipTable && table16 == sixteenBit && tableIgnoresCase == ignoreCase) return;
  dropSkipTable();
  // A table of 16-bit units whenever the units are 16-bit: the search
  // reads it with 16-bit units, with or without ignore case.
  const uint32_t entries = sixteenBit ? word_units : byte_units;
  const uint32_t units = sixteenBit ? patternLength / 2 : patternLength;
  const uint8_t none = uint8_t(units);
  skipTable.reset(new uint8_t[entries]);
  std::memset(skipTable.get(), none, entries);
  table16 = sixteenBit;
  tableIgnoresCase = ignoreCase;
  uint8_t* table = skipTable.get();
  auto unitOf = [&](uint32_t i) -> uint32_t {
    return sixteenBit ? uint32_t(pattern[2 * i] | (pattern[2 * i + 1] << 8)) : pattern[i];
  };

  // Each unit stands for itself; the class is set by its last occurrence.
  auto unitsOnly = [&] {
    for (uint32_t i = units; i-- > 0;) {
      const uint32_t c = unitOf(i);
      if (table[c] == none) table[c] = uint8_t(units - i - 1);
    }
  };
  if (!ignoreCase || units == 0) return unitsOnly();
  if (!collator) collator = fallbackCollator();
  // Without a collator nothing but the units themselves can match.
  if (!collator) return unitsOnly();
  const icu::Collator::ECollationStrength strength = collator->getStrength();
  collator->setStrength(icu::Collator::PRIMARY);
  const unit_keys all(entries, sixteenBit, sixteenBit ? nullptr : converter, *collator);
  collator->setStrength(strength);

  // A unit with a key stands for every unit of the same key, whose class
  // is set by the last occurrence of any of them: the pattern's keys are
  // gathered first, and one pass over the table gives each unit its key's.
  std::unordered_map<std::string_view, uint8_t> keyDistance;
  for (uint32_t i = units; i-- > 0;) {
    const uint32_t c = unitOf(i);
    const uint8_t distance = uint8_t(units - i - 1);
    const std::string& key = all.keys[c];
    if (!all.converts[c] || key.empty()) {
      if (table[c] == none) table[c] = distance;
      continue;
    }
    keyDistance.emplace(key, distance);
  }
  if (keyDistance.empty()) return;
  for (uint32_t u = 0; u < entries; ++u) {
    if (!all.converts[u] || all.keys[u].empty()) continue;
    const auto found = keyDistance.find(all.keys[u]);
    if (found != keyDistance.end()) table[u] = found->second;
  }
}

const uint8_t* qv_findPattern(const uint8_t* text, std::size_t n, const uint8_t* pattern, std::size_t m,
                              const uint8_t* table, bool sixteenBit) {
  return pattern_matcher(pattern, m, table, sixteenBit).find(text, n);
}
