#include "editor/app/sector_view_factory.h"

#include "editor/app/view_kinds.h"
#include "editor/views/fx_qv_hex.h"

sector_view* qv_makeSectorView(int index, FX::FXComposite* parent, sector_view_host* host, stddisk* disk,
                               uint32_t firstSector, uint32_t sectorCount, disk_position* cursor) {
  switch (index) {
    case VIEW_HEX:
    default:
      // The structure forms and the FAT folder come later; until then their
      // sectors show in hexadecimal under the chosen view's name.
      return new fx_qv_hex(parent, host, disk, firstSector, sectorCount, cursor);
  }
}
