/*
 * Holds the table of view kinds, indexed by the VIEW_ numbers. It answers lookups by index and by
 * settings name.
 */
#include "editor/app/view_kinds.h"

#include "editor/core/sector_view.h"
#include "resources/message_ids.h"

#include <cstring>

namespace {

// The row order must match the VIEW_ indexes, since qv_viewKind returns the entry at that
// position.
constexpr qv_view_kind kinds[qv_view_count] = {
    {MSG_HEX_VIEW, "Hex", MSG_AS_HEX},
    {MSG_PARTITION_TABLE, "PartTable", MSG_AS_PARTITION_TABLE},
    {MSG_FAT16_BOOTSECTOR, "Fat16Boot", MSG_AS_FAT16_BOOTSECTOR},
    {MSG_FAT32_BOOTSECTOR, "Fat32Boot", MSG_AS_FAT32_BOOTSECTOR},
    {MSG_FAT32_FS_INFO_SECTOR, "Fs32Info", MSG_AS_FAT32_FS_INFO_SECTOR},
    {MSG_NTFS_BOOTSECTOR, "NtfsBoot", MSG_AS_NTFS_BOOTSECTOR},
    {MSG_FAT_FOLDER, "FatDir", MSG_AS_FAT_FOLDER},
};

// Ties the folder view's index to the one the block clipboard compares against.
static_assert(VIEW_FAT_FOLDER == qv_fat_folder_view_index);

}  // namespace

const qv_view_kind* qv_viewKind(int index) {
  if (index < 0 || index >= qv_view_count) return nullptr;
  return &kinds[index];
}

// The match is exact and case-sensitive; a null name and an unknown name both give -1.
int qv_viewBySettingsName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < qv_view_count; ++i)
    if (std::strcmp(kinds[i].settingsName, name) == 0) return i;
  return -1;
}
