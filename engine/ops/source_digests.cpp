#include "engine/ops/source_digests.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <xxhash.h>

namespace {

// At least this many bytes a piece, and no more pieces than this.
constexpr uint32_t least_piece_bytes = 512 * 1024;
constexpr uint64_t most_pieces = 65536;

// A read of the copy is digested by at most this many threads at once, each
// given this many bytes at least.
constexpr uint64_t most_digest_threads = 4;
constexpr uint64_t least_part_bytes = 4 << 20;

// The seed of a sector's digest: its offset, spread over the seed's bits.
uint64_t seed_of(uint32_t offset) { return (uint64_t(offset) + 1) * 0x9E3779B97F4A7C15ull; }

}  // namespace

uint32_t source_digests::piece_sectors_for(uint32_t count, uint32_t sector_size) {
  const uint64_t least = std::max<uint32_t>(least_piece_bytes / std::max<uint32_t>(sector_size, 1), 1);
  return uint32_t(std::max<uint64_t>(least, (uint64_t(count) + most_pieces - 1) / most_pieces));
}

uint32_t source_digests::pieces_for(uint32_t count, uint32_t sector_size) {
  const uint32_t sectors = piece_sectors_for(count, sector_size);
  return uint32_t((uint64_t(count) + sectors - 1) / sectors);
}

source_digests::source_digests(uint32_t count, uint32_t sector_size, std::vector<uint32_t> left_out)
    : sector_size_(sector_size),
      piece_sectors_(piece_sectors_for(count, sector_size)),
      count_(count),
      left_out_(std::move(left_out)) {
  pieces_.resize(pieces_for(count, sector_size));
}

uint32_t source_digests::piece_count(uint32_t piece) const {
  return std::min(piece_sectors_, count_ - piece * piece_sectors_);
}

bool source_digests::left_out(uint32_t offset) const {
  return std::find(left_out_.begin(), left_out_.end(), offset) != left_out_.end();
}

// XXH3 of the sector's bytes, seeded with its place, so that data found at
// another offset than its own does not pass.
uint64_t source_digests::sector_digest(uint32_t offset, const uint8_t* bytes) const {
  return XXH3_64bits_withSeed(bytes, sector_size_, seed_of(offset));
}

void source_digests::source_read(uint32_t first, uint32_t count, const uint8_t* bytes) {
  if (first >= count_ || count == 0) return;
  count = std::min(count, count_ - first);
  // A long read is digested in parts of whole pieces (each piece's record is
  // one part's alone) by helper threads beside this one, and every part is
  // done before the call returns, when the copy may reuse its buffer: the
  // digests then cost the copy a fraction of their time.
  const uint64_t bytes_read = uint64_t(count) * sector_size_;
  const uint32_t parts =
      uint32_t(std::min<uint64_t>({most_digest_threads, std::max(1u, std::thread::hardware_concurrency()),
                                   std::max<uint64_t>(bytes_read / least_part_bytes, 1)}));
  const uint32_t end = first + count;
  const uint32_t first_piece = first / piece_sectors_, end_piece = (end - 1) / piece_sectors_ + 1;
  const uint32_t part_pieces = (end_piece - first_piece + parts - 1) / parts;
  std::vector<std::thread> helpers;
  helpers.reserve(parts);
  uint32_t at = first;
  for (uint32_t piece = first_piece; piece < end_piece; piece += part_pieces) {
    const uint32_t part_end = uint32_t(std::min<uint64_t>(end, uint64_t(piece + part_pieces) * piece_sectors_));
    const uint8_t* part_bytes = bytes + size_t(at - first) * sector_size_;
    if (part_end == end) {
      digest_run(at, part_end - at, part_bytes);
    } else {
      try {
        helpers.emplace_back([this, at, part_end, part_bytes] { digest_run(at, part_end - at, part_bytes); });
      } catch (const std::system_error&) {
        digest_run(at, part_end - at, part_bytes);  // no thread to be had: here, then
      }
    }
    at = part_end;
  }
  for (std::thread& helper : helpers) helper.join();
}

void source_digests::digest_run(uint32_t first, uint32_t count, const uint8_t* bytes) {
  const uint32_t end = first + count;
  for (uint32_t at = first; at < end;) {
    piece_record& p = pieces_[at / piece_sectors_];
    const uint32_t run_end = uint32_t(std::min<uint64_t>(end, (uint64_t(at / piece_sectors_) + 1) * piece_sectors_));
    p.from = std::min(p.from, at);
    p.to = std::max(p.to, run_end);
    p.sectors += run_end - at;
    for (; at < run_end; ++at)
      if (!left_out(at)) p.sum += sector_digest(at, bytes + size_t(at - first) * sector_size_);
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
