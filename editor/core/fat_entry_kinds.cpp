/*
 * Classifies the 16 directory entry slots of a folder sector by each entry's attribute byte.
 */
#include "editor/core/fat_entry_kinds.h"

void qv_fatEntryKinds(const uint8_t* sector, uint32_t size, int kinds[16]) {
  for (uint32_t i = 0; i < 16; ++i) {
    kinds[i] = FAT_ENTRY_SHORT_NAME;
    if (!sector || (i + 1) * fat_entry_size > size) continue;
    const uint8_t a = sector[i * fat_entry_size + fat_entry_attributes_offset];
    // 0x0F includes the label bit, so the exact long-name test must come first.
    if (a == fat_attribute_long_name)
      kinds[i] = FAT_ENTRY_LONG_NAME;
    else if (a & fat_attribute_volume_label)
      kinds[i] = FAT_ENTRY_VOLUME_LABEL;
  }
}
