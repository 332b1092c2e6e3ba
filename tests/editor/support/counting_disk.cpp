/*
 * Passes each raw transfer through to the inner drive and counts only those that complete in full:
 * per-sector writes in writes_, and whole write and read transfers. A write run that contains any
 * sector in failing_writes is refused with done set to 0, after first writing the sectors ahead of
 * the failing one if writes_before_failing is set.
 */
#include "editor/support/counting_disk.h"

counting_disk::counting_disk(stddisk* d) : inner(d) {
  set_sector_size(d->sector_size);
  last_sector = d->last_sector;
  geometry = d->geometry;
  exclusive = 1;
}

bool counting_disk::raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) {
  if (operation == IO_WRITE) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!failing_writes.count(first + i)) continue;
      uint32_t ignored = 0;
      // Example: first 10, count 4, failing sector 12 gives i = 2, so sectors 10 and 11 are
      // written and counted, yet the whole run still reports 0 done.
      if (writes_before_failing && i > 0) passOn(operation, first, buffer, i, ignored);
      done = 0;
      return false;
    }
  }
  return passOn(operation, first, buffer, count, done);
}

bool counting_disk::passOn(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) {
  uint32_t passed = 0;
  // A short transfer also counts as a failure, and nothing is counted for it.
  const bool ok = inner->transfer(operation, first, buffer, count, &passed) && passed == count;
  done = ok ? count : 0;
  if (!ok) return false;
  if (operation == IO_WRITE) {
    ++write_transfers;
    for (uint32_t i = 0; i < count; ++i) ++writes_[first + i];
  } else if (operation == IO_READ) {
    ++read_transfers;
  }
  return true;
}

int counting_disk::writesOf(uint32_t sector) const {
  const auto it = writes_.find(sector);
  return it == writes_.end() ? 0 : it->second;
}

std::set<uint32_t> counting_disk::writtenSectors() const {
  std::set<uint32_t> out;
  for (const auto& w : writes_) out.insert(w.first);
  return out;
}

uint32_t counting_disk::totalWrites() const {
  uint32_t total = 0;
  for (const auto& w : writes_) total += uint32_t(w.second);
  return total;
}
