#include "engine/ops/source_digests.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// At least this many bytes a piece, and no more pieces than this.
constexpr uint32_t least_piece_bytes = 512 * 1024;
constexpr uint64_t most_pieces = 65536;

constexpr uint64_t mix_multiplier = 0xBF58476D1CE4E5B9ull;

uint64_t mixed(uint64_t h, uint64_t word) {
  h = (h ^ word) * mix_multiplier;
  return h ^ (h >> 31);
}

}  // namespace

source_digests::source_digests(uint32_t count, uint32_t sector_size, std::vector<uint32_t> left_out)
    : sector_size_(sector_size), count_(count), left_out_(std::move(left_out)) {
  const uint64_t least = std::max<uint32_t>(least_piece_bytes / std::max<uint32_t>(sector_size, 1), 1);
  piece_sectors_ = uint32_t(std::max<uint64_t>(least, (uint64_t(count) + most_pieces - 1) / most_pieces));
  pieces_.resize(size_t((uint64_t(count) + piece_sectors_ - 1) / piece_sectors_));
}

uint32_t source_digests::piece_count(uint32_t piece) const {
  return std::min(piece_sectors_, count_ - piece * piece_sectors_);
}

bool source_digests::left_out(uint32_t offset) const {
  return std::find(left_out_.begin(), left_out_.end(), offset) != left_out_.end();
}

// A multiply-xorshift over the sector's 64-bit words in four lanes, which
// the processor runs side by side, so that the digests keep pace with the
// copy; the sector's place seeds them, so that data found at another
// offset than its own does not pass. Sector sizes are multiples of 32
// bytes.
uint64_t source_digests::sector_digest(uint32_t offset, const uint8_t* bytes) const {
  uint64_t lane[4] = {0x9E3779B97F4A7C15ull ^ offset, 0xC2B2AE3D27D4EB4Full + offset, 0x165667B19E3779F9ull,
                      0x27D4EB2F165667C5ull ^ (uint64_t(offset) << 32)};
  for (size_t i = 0; i + 32 <= sector_size_; i += 32) {
    for (int l = 0; l < 4; ++l) {
      uint64_t word;
      std::memcpy(&word, bytes + i + 8 * size_t(l), sizeof word);
      lane[l] = mixed(lane[l], word);
    }
  }
  uint64_t h = mixed(lane[0], lane[1]);
  h = mixed(h, lane[2]);
  return mixed(h, lane[3]);
}

void source_digests::source_read(uint32_t first, uint32_t count, const uint8_t* bytes) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = uint64_t(first) + i;
    if (offset >= count_) break;
    piece_record& p = pieces_[offset / piece_sectors_];
    const uint32_t at = uint32_t(offset);
    p.from = std::min(p.from, at);
    p.to = std::max(p.to, at + 1);
    ++p.sectors;
    if (!left_out(at)) p.sum += sector_digest(at, bytes + size_t(i) * sector_size_);
  }
}

bool source_digests::read_run(uint32_t piece, uint32_t& from, uint32_t& to) const {
  const piece_record& p = pieces_[piece];
  if (p.sectors == 0) {
    from = to = piece_first(piece);
    return true;
  }
  from = p.from;
  to = p.to;
  return p.sectors == p.to - p.from;
}

bool source_digests::holds(uint32_t piece, const uint8_t* bytes) const {
  uint32_t from = 0, to = 0;
  if (!read_run(piece, from, to)) return false;
  uint64_t sum = 0;
  for (uint32_t at = from; at < to; ++at)
    if (!left_out(at)) sum += sector_digest(at, bytes + size_t(at - from) * sector_size_);
  return sum == pieces_[piece].sum;
}
