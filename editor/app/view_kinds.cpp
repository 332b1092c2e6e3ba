#include "editor/app/view_kinds.h"

#include "editor/core/sector_view.h"

#include <cstring>

namespace {

constexpr qv_view_kind kinds[qv_view_count] = {
    {750, "Hex", 97},      {895, "PartTable", 101}, {439, "Fat16Boot", 91}, {440, "Fat32Boot", 92},
    {497, "Fs32Info", 94}, {985, "NtfsBoot", 104},  {491, "FatDir", 84},
};

static_assert(VIEW_FAT_FOLDER == qv_fat_folder_view_index);

}  // namespace

const qv_view_kind* qv_viewKind(int index) {
  if (index < 0 || index >= qv_view_count) return nullptr;
  return &kinds[index];
}

int qv_viewBySettingsName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < qv_view_count; ++i)
    if (std::strcmp(kinds[i].settingsName, name) == 0) return i;
  return -1;
}
