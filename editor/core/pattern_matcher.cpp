#include "editor/core/pattern_matcher.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t byte_units = 256;
constexpr std::size_t word_units = 65536;

uint16_t unitAt(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// How rare a byte is likely to be on a disk, higher is rarer: free space
// and padding are zeros or ones, texts are full of blanks.
int rarity(uint8_t b) {
  switch (b) {
    case 0x00: return 0;
    case 0xFF: return 1;
    case 0x20: return 2;
    default: return 3;
  }
}

// The exact scans: look for pattern[r1] and pattern[r2] at their places,
// then compare the whole pattern. n >= m >= 1.
using exact_scan = const uint8_t* (*)(const uint8_t* text, std::size_t n, const uint8_t* pattern, std::size_t m,
                                      std::size_t r1, std::size_t r2);

const uint8_t* scanTail(const uint8_t* text, std::size_t from, std::size_t last, const uint8_t* pattern, std::size_t m,
                        std::size_t r1, std::size_t r2) {
  for (std::size_t i = from; i <= last; ++i)
    if (text[i + r1] == pattern[r1] && text[i + r2] == pattern[r2] && std::memcmp(text + i, pattern, m) == 0)
      return text + i;
  return nullptr;
}

#if defined(__x86_64__)

const uint8_t* scanSse2(const uint8_t* text, std::size_t n, const uint8_t* pattern, std::size_t m, std::size_t r1,
                        std::size_t r2) {
  const std::size_t last = n - m;  // the last alignment
  const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[r1]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(pattern[r2]));
  std::size_t i = 0;
  // Alignments i .. i + 15 are all at most last, so every load stays
  // inside the text.
  for (; i + 15 <= last; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + r1));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + r2));
    unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    while (mask) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (std::memcmp(text + i + bit, pattern, m) == 0) return text + i + bit;
      mask &= mask - 1;
    }
  }
  return scanTail(text, i, last, pattern, m, r1, r2);
}

__attribute__((target("avx2"))) inline uint32_t candidatesAvx2(const uint8_t* at, std::size_t r1, std::size_t r2,
                                                               __m256i first, __m256i second) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + r1));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + r2));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
}

__attribute__((target("avx2"))) const uint8_t* scanAvx2(const uint8_t* text, std::size_t n, const uint8_t* pattern,
                                                        std::size_t m, std::size_t r1, std::size_t r2) {
  const std::size_t last = n - m;
  const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern[r1]));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(pattern[r2]));
  auto verify = [&](std::size_t at, uint32_t mask) -> const uint8_t* {
    while (mask) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (std::memcmp(text + at + bit, pattern, m) == 0) return text + at + bit;
      mask &= mask - 1;
    }
    return nullptr;
  };
  std::size_t i = 0;
  // Two blocks at a time: candidates are rare, one test covers both.
  for (; i + 63 <= last; i += 64) {
    const uint32_t low = candidatesAvx2(text + i, r1, r2, first, second);
    const uint32_t high = candidatesAvx2(text + i + 32, r1, r2, first, second);
    if ((low | high) == 0) continue;
    if (const uint8_t* hit = verify(i, low)) return hit;
    if (const uint8_t* hit = verify(i + 32, high)) return hit;
  }
  for (; i + 31 <= last; i += 32)
    if (const uint8_t* hit = verify(i, candidatesAvx2(text + i, r1, r2, first, second))) return hit;
  return scanTail(text, i, last, pattern, m, r1, r2);
}

// Alignments whose bytes at r1 and r2 are in their positions' classes,
// 32 at a time, each then compared whole. Set membership: the byte's low
// nibble picks a row of bits, its high nibble the bit (rows for high
// nibbles 0-7 and 8-15 apart). sets: 16 bytes each, the low and the high
// rows of r1, then those of r2.
__attribute__((target("avx2"))) const uint8_t* scanClassesAvx2(const uint8_t* text, std::size_t n,
                                                               const pattern_matcher& matcher, const uint8_t* sets,
                                                               std::size_t r1, std::size_t r2) {
  const std::size_t last = n - matcher.length();
  const __m256i low1 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets)));
  const __m256i high1 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets + 16)));
  const __m256i low2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets + 32)));
  const __m256i high2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sets + 48)));
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32,
                                        64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i seven = _mm256_set1_epi8(7);
  std::size_t i = 0;
  for (; i + 31 <= last; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + r1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + r2));
    const __m256i aLow = _mm256_and_si256(a, nibble), aHigh = _mm256_and_si256(_mm256_srli_epi16(a, 4), nibble);
    const __m256i bLow = _mm256_and_si256(b, nibble), bHigh = _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble);
    const __m256i aRow = _mm256_blendv_epi8(_mm256_shuffle_epi8(low1, aLow), _mm256_shuffle_epi8(high1, aLow),
                                            _mm256_cmpgt_epi8(aHigh, seven));
    const __m256i bRow = _mm256_blendv_epi8(_mm256_shuffle_epi8(low2, bLow), _mm256_shuffle_epi8(high2, bLow),
                                            _mm256_cmpgt_epi8(bHigh, seven));
    const __m256i aBit = _mm256_shuffle_epi8(bits, aHigh), bBit = _mm256_shuffle_epi8(bits, bHigh);
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(aRow, aBit), aBit),
                                          _mm256_cmpeq_epi8(_mm256_and_si256(bRow, bBit), bBit));
    uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(both));
    while (mask) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (matcher.matchesAt(text + i + bit)) return text + i + bit;
      mask &= mask - 1;
    }
  }
  for (; i <= last; ++i)
    if (matcher.matchesAt(text + i)) return text + i;
  return nullptr;
}

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

exact_scan chooseScan() { return hasAvx2() ? &scanAvx2 : &scanSse2; }

#else

// The rarest byte by memchr, then the rest.
const uint8_t* scanMemchr(const uint8_t* text, std::size_t n, const uint8_t* pattern, std::size_t m, std::size_t r1,
                          std::size_t r2) {
  const std::size_t last = n - m;
  std::size_t i = 0;
  while (i <= last) {
    const void* hit = std::memchr(text + i + r1, pattern[r1], last - i + 1);
    if (!hit) return nullptr;
    i = std::size_t(static_cast<const uint8_t*>(hit) - text) - r1;
    if (text[i + r2] == pattern[r2] && std::memcmp(text + i, pattern, m) == 0) return text + i;
    ++i;
  }
  return nullptr;
}

exact_scan chooseScan() { return &scanMemchr; }
bool hasAvx2() { return false; }

#endif

}  // namespace

pattern_matcher::pattern_matcher(const uint8_t* pattern, std::size_t m, const uint8_t* table, bool sixteenBit)
    : pattern_(pattern), m_(m), table_(table), sixteen_(sixteenBit) {
  if (m_ == 0 || !pattern_) {
    m_ = 0;
    return;
  }
  const std::size_t units = sixteen_ ? m_ / 2 : m_;
  for (std::size_t k = 0; k < units; ++k)
    classes_.push_back(table_ ? table_[sixteen_ ? unitAt(pattern_ + 2 * k) : pattern_[k]] : 0);

  // Exact when no other unit shares a class with a pattern unit.
  // Without a table every unit stands for itself.
  exact_ = true;
  std::vector<uint32_t> members(byte_units, 0);
  if (table_ && units > 0) {
    const std::size_t entries = sixteen_ ? word_units : byte_units;
    for (std::size_t u = 0; u < entries; ++u) ++members[table_[u]];
    for (uint8_t c : classes_) exact_ = exact_ && members[c] == 1;
  }
  if (!exact_ && sixteen_) return;

  // The two positions looked for first: the rarest-looking (the last of
  // them) and another one. A byte is rarer the fewer bytes share its
  // class and the rarer each of them looks.
  std::vector<int> cost(m_, 0);
  for (std::size_t j = 0; j < m_; ++j) {
    if (exact_) {
      cost[j] = -rarity(pattern_[j]);
      continue;
    }
    for (std::size_t b = 0; b < byte_units; ++b)
      if (table_[b] == classes_[j]) cost[j] += 8 - 2 * rarity(uint8_t(b));
  }
  rare1_ = m_ - 1;
  for (std::size_t j = m_; j-- > 0;)
    if (cost[j] < cost[rare1_]) rare1_ = j;
  rare2_ = rare1_ == 0 ? (m_ > 1 ? 1 : 0) : 0;
  for (std::size_t j = 0; j < m_; ++j)
    if (j != rare1_ && cost[j] < cost[rare2_]) rare2_ = j;
  if (exact_) return;

  // The byte sets of the two positions' classes, as rows of bits.
  setRows_.assign(64, 0);
  for (std::size_t b = 0; b < byte_units; ++b) {
    const std::size_t low = b & 0x0F, high = b >> 4;
    for (int k = 0; k < 2; ++k)
      if (table_[b] == classes_[k == 0 ? rare1_ : rare2_])
        setRows_[32 * std::size_t(k) + (high < 8 ? 0 : 16) + low] |= uint8_t(1u << (high & 7));
  }

  // Horspool's distances, where the sets cannot be tested 32 at a time:
  // from the end, of the last position before the end that has each
  // class; the pattern's length for classes it does not hold.
  std::vector<int> lastAt(byte_units, -1);
  for (std::size_t j = 0; j + 1 < m_; ++j) lastAt[classes_[j]] = int(j);
  shift_.assign(byte_units, uint8_t(m_));
  for (std::size_t b = 0; b < byte_units; ++b) {
    const int j = lastAt[table_[b]];
    if (j >= 0) shift_[b] = uint8_t(m_ - 1 - std::size_t(j));
  }
}

bool pattern_matcher::classesMatchAt(const uint8_t* text) const {
  if (sixteen_) {
    const std::size_t units = classes_.size();
    for (std::size_t k = 0; k < units; ++k)
      if (table_[unitAt(text + 2 * k)] != classes_[k]) return false;
    // A last odd byte has no unit of its own: it matches itself.
    return (m_ % 2 == 0) || text[m_ - 1] == pattern_[m_ - 1];
  }
  for (std::size_t j = 0; j < m_; ++j)
    if (table_[text[j]] != classes_[j]) return false;
  return true;
}

bool pattern_matcher::matchesAt(const uint8_t* text) const {
  if (m_ == 0) return false;
  return exact_ ? std::memcmp(text, pattern_, m_) == 0 : classesMatchAt(text);
}

const uint8_t* pattern_matcher::find(const uint8_t* text, std::size_t n) const {
  if (m_ == 0 || !text || n < m_) return nullptr;
  if (exact_) return findExact(text, n);
  return sixteen_ ? findClasses16(text, n) : findClasses8(text, n);
}

const uint8_t* pattern_matcher::findExact(const uint8_t* text, std::size_t n) const {
  static const exact_scan scan = chooseScan();
  if (m_ == 1) return static_cast<const uint8_t*>(std::memchr(text, pattern_[0], n));
  return scan(text, n, pattern_, m_, rare1_, rare2_);
}

const uint8_t* pattern_matcher::findClasses8(const uint8_t* text, std::size_t n) const {
#if defined(__x86_64__)
  static const bool vectors = hasAvx2();
  if (vectors) return scanClassesAvx2(text, n, *this, setRows_.data(), rare1_, rare2_);
#endif
  const uint8_t lastClass = classes_[m_ - 1];
  std::size_t i = m_ - 1;  // where the pattern's last byte lies
  while (i < n) {
    const uint8_t c = text[i];
    if (table_[c] == lastClass) {
      std::size_t j = 1;
      while (j < m_ && table_[text[i - j]] == classes_[m_ - 1 - j]) ++j;
      if (j == m_) return text + (i - (m_ - 1));
    }
    i += shift_[c];
  }
  return nullptr;
}

const uint8_t* pattern_matcher::findClasses16(const uint8_t* text, std::size_t n) const {
  const uint8_t firstClass = classes_.empty() ? 0 : classes_[0];
  for (std::size_t s = 0; s + m_ <= n; ++s) {
    if (!classes_.empty() && table_[unitAt(text + s)] != firstClass) continue;
    if (classesMatchAt(text + s)) return text + s;
  }
  return nullptr;
}
