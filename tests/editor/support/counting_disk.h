// A drive that stands in front of an image drive: it reads and writes
// through it, counts the sectors written (each sector, how often) and fails
// the writes of chosen sectors as a disk would, so that the block
// operations' writes and their failures can be checked one by one. Its
// flush is the image drive's.
#pragma once

#include "engine/model/disk.h"

#include <cstdint>
#include <map>
#include <set>

class counting_disk : public stddisk {
 public:
  // Takes the image drive's sector size, size and geometry; has the
  // access flag.
  explicit counting_disk(stddisk* inner);

  bool raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) override;
  // Flushes the image drive, which the writes passed on to.
  bool flush_device() override { return inner->flush(); }

  // How often the sector was written.
  int writesOf(uint32_t sector) const;
  // Sectors written at least once, in order.
  std::set<uint32_t> writtenSectors() const;
  uint32_t totalWrites() const;

  stddisk* inner;
  std::set<uint32_t> failing_writes;
  // A failing run still writes its sectors before the failing one, as a
  // device may that took part of a write.
  bool writes_before_failing = false;
  uint32_t write_transfers = 0;  // raw transfers that wrote (each a run)
  uint32_t read_transfers = 0;

 private:
  // The transfer through the image drive, counted.
  bool passOn(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done);

  std::map<uint32_t, int> writes_;
};
