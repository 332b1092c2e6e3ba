// The one place where a view of a sector is built for a view index: the
// hex view for index 0, the structure forms and the FAT folder for the
// others.
#pragma once

#include <cstdint>

namespace FX {
class FXComposite;
}

class sector_view;
class sector_view_host;
class stddisk;
struct disk_position;

// A new view of the range, a child of parent filling it; host and cursor
// are the command dispatcher's.
sector_view* qv_makeSectorView(int index, FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                               uint32_t firstSector, uint32_t sectorCount, disk_position* cursor);
