// What a move over its own sectors read of its source, kept so that its way
// back can tell from the device what each piece of the source holds, at the
// source's place or at the target's: a digest of each piece (of at least
// 512 KiB, and no more than 65,536 pieces, so that a source of any size
// keeps them in a megabyte), taken from the data mover's own read as it
// copies. The copy reads every sector of the source before a write of its
// goes over it, so that one read serves both, and the move reads its
// source once, as a move apart does.
//
// A piece's digest covers the sectors of it the copy read (a copy cut
// part-way read some pieces in part, or not at all): each sector's digest
// (XXH3 of its bytes, seeded with its place in the source), summed, so that
// the order the copy reads them in does not matter. The sectors left out
// (those the data mover writes at the new place otherwise than it reads
// them) count for nothing.
#pragma once

#include "engine/resizer/partition_info.h"

#include <cstdint>
#include <vector>

class source_digests final : public source_read_observer {
 public:
  // A source of count sectors of sector_size bytes; left_out: offsets of
  // sectors the digests leave out.
  source_digests(uint32_t count, uint32_t sector_size, std::vector<uint32_t> left_out);

  // Digested before it returns; a read of many mebibytes by a few threads
  // at once.
  void source_read(uint32_t first, uint32_t count, const uint8_t* bytes) override;

  // The sectors of each piece, and the pieces, of a source of count sectors.
  static uint32_t piece_sectors_for(uint32_t count, uint32_t sector_size);
  static uint32_t pieces_for(uint32_t count, uint32_t sector_size);

  uint32_t pieces() const { return uint32_t(pieces_.size()); }
  // The piece's first sector and sector count, counted from the source's
  // first sector.
  uint32_t piece_first(uint32_t piece) const { return piece * piece_sectors_; }
  uint32_t piece_count(uint32_t piece) const;
  // The piece's sectors the copy read, from..to - 1 (counted from the
  // source's first sector): none when to is from. False when the copy read
  // them otherwise than once each, in one run: its digest tells nothing.
  bool read_run(uint32_t piece, uint32_t& from, uint32_t& to) const;
  // Whether bytes, the sectors of the piece's read run as they are found
  // at either place, are what the copy read there.
  bool holds(uint32_t piece, const uint8_t* bytes) const;
  // Whether the sector is one the digests leave out.
  bool left_out(uint32_t offset) const;

 private:
  struct piece_record {
    uint64_t sum = 0;
    uint32_t from = UINT32_MAX, to = 0;  // the run read
    uint32_t sectors = 0;                // how many reads of a sector it took
  };
  uint64_t sector_digest(uint32_t offset, const uint8_t* bytes) const;
  // Records the read of count sectors from first.
  void digest_run(uint32_t first, uint32_t count, const uint8_t* bytes);

  uint32_t sector_size_;
  uint32_t piece_sectors_ = 1;
  uint32_t count_;
  std::vector<uint32_t> left_out_;
  std::vector<piece_record> pieces_;
};
