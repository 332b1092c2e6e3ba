#include "editor/core/block_search.h"

#include "editor/core/block_progress.h"
#include "editor/core/disk_position.h"
#include "editor/core/pattern_matcher.h"
#include "editor/core/search_params.h"
#include "editor/core/sector_runs.h"
#include "engine/model/disk.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The bytes of a page of memory.
constexpr uintptr_t page_bytes = 4096;

// The sectors-left text is set again after this many sectors.
constexpr uint64_t text_interval = 1000;

// The first match in area [from, to) of the chunk: anywhere, or only at the
// fixed offset of each sector (the first one not before `from`).
const uint8_t* findInArea(const pattern_matcher& matcher, const uint8_t* chunk, std::size_t from, std::size_t to,
                          const search_params& settings, uint32_t sectorSize) {
  const std::size_t m = matcher.length();
  if (to < from || to - from < m) return nullptr;
  if (!settings.atFixedOffset) return matcher.find(chunk + from, to - from);
  std::size_t at = settings.sectorOffset;
  while (at < from) at += sectorSize;
  for (; at + m <= to; at += sectorSize)
    if (matcher.matchesAt(chunk + at)) return chunk + at;
  return nullptr;
}

}  // namespace

uint32_t qv_searchChunkSectors(uint32_t sectorSize) {
  return std::max<uint32_t>(qv_search_chunk_sectors, qv_search_chunk_bytes / sectorSize);
}

bool qv_searchBlock(disk_position* found, const disk_position& start, uint32_t lastSector, search_params& settings,
                    bool sixteenBit, UConverter* converter, icu::Collator* collator) {
  *found = start;
  stddisk* disk = start.disk;
  if (!disk || !settings.pattern || settings.patternLength == 0 || start.sector > lastSector) return false;
  const uint32_t S = disk->sector_size;
  settings.buildSkipTable(sixteenBit, converter, collator);
  const pattern_matcher matcher(settings.pattern.get(), settings.patternLength, settings.skipTable.get(), sixteenBit);
  const std::size_t m = settings.patternLength;
  auto stopAtEnd = [&] {
    found->sector = lastSector;
    found->offset = S - 1;
    return false;
  };
  // An offset beyond the sector is at no place of it.
  if (settings.atFixedOffset && settings.sectorOffset >= S) return stopAtEnd();

  const uint64_t total = uint64_t(lastSector) - start.sector + 1;
  // Slot 0 holds the previous chunk's last sector; the chunk's own sectors
  // follow it from a page boundary, where the disk reads them fastest.
  const uint32_t C = qv_searchChunkSectors(S);
  std::unique_ptr<uint8_t[]> memory(new uint8_t[std::size_t(C + 1) * S + page_bytes]);
  const uintptr_t fresh_at =
      (reinterpret_cast<uintptr_t>(memory.get()) + S + page_bytes - 1) & ~uintptr_t(page_bytes - 1);
  uint8_t* const chunk = reinterpret_cast<uint8_t*>(fresh_at) - S;
  bool cancel = false;
  FXString title = catalogString(MSG_SEARCHING);
  qv_progress_run progress(title, total, &cancel, false);
  if (progress.shown()) progress.showSectorsLeft(total);

  uint64_t next = start.sector;  // the chunk's first sector, in slot 1
  uint64_t searched = 0;
  for (bool first = true;; first = false) {
    const uint64_t remaining = uint64_t(lastSector) + 1 - next;
    const uint32_t fresh = uint32_t(std::min<uint64_t>(C, remaining));
    const bool last = remaining <= C;
    if (!qv_readSectors(disk, uint32_t(next), chunk + S, fresh)) return false;

    // A match that starts in the chunk's last sector is looked for in the
    // next chunk, where that sector comes first.
    const std::size_t from = first ? S + start.offset : 0;
    const std::size_t whole = std::size_t(fresh + 1) * S;
    const std::size_t to = last ? whole : std::min(whole, std::size_t(fresh) * S + m - 1);
    if (const uint8_t* hit = findInArea(matcher, chunk, from, to, settings, S)) {
      const std::size_t at = std::size_t(hit - chunk);
      found->sector = uint32_t(next + at / S - 1);
      found->offset = uint32_t(at % S);
      return true;
    }

    searched += fresh;
    progress.advance(searched);
    if (progress.shown() && (searched - fresh) / text_interval != searched / text_interval)
      progress.showSectorsLeft(total - searched);
    if (cancel) return false;
    if (last) return stopAtEnd();
    std::memcpy(chunk, chunk + std::size_t(fresh) * S, S);
    next += fresh;
    found->sector = uint32_t(next);
    found->offset = 0;
  }
}
