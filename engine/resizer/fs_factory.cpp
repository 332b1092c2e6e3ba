#include "engine/resizer/fs_factory.h"

#include "engine/resizer/error.h"
#include "engine/resizer/fs_none.h"

namespace resizer {

namespace {

std::unique_ptr<fs_base> make_fs_none() { return std::make_unique<fs_none>(); }

}  // namespace

fs_factory_slots& fs_factory_table() {
  static fs_factory_slots table{make_fs_none};
  return table;
}

void register_file_systems() { fs_factory_table()[PART_FS_NONE] = make_fs_none; }

std::unique_ptr<fs_base> fs_create(uint32_t kind) {
  if (kind >= fs_kind_count) throw InvalidFileSystem();
  const fs_factory factory = fs_factory_table()[kind];
  if (!factory) throw InvalidFileSystem();
  std::unique_ptr<fs_base> object = factory();
  if (!object) throw InvalidFileSystem();
  return object;
}

std::unique_ptr<fs_base> fs_open(const partition_info& info, uint32_t kind) {
  if (info.sector_count == 0) throw Error(text_partition_size);
  std::unique_ptr<fs_base> object = fs_create(kind);
  try {
    object->attach(info.device, info.sector_size, info.first_sector, info.sector_count, info.cancel, nullptr,
                   info.boot_locations);
    object->open();
  } catch (ErrorInSuperblock& e) {
    e.set_kind(object->kind());
    throw;
  }
  return object;
}

std::unique_ptr<fs_base> fs_detect(const partition_info& info, uint32_t hint) {
  // A kind that refuses only means the partition holds another one; but a
  // cancel is the user's answer to the whole detection: trying further kinds
  // would end in the raw kind and report figures the user did not wait for.
  const auto attempt = [&info](uint32_t kind) -> std::unique_ptr<fs_base> {
    try {
      return fs_open(info, kind);
    } catch (const Error& e) {
      if (e.code() == ERR_CANCELED) throw;
    } catch (...) {
    }
    return nullptr;
  };
  if (hint != PART_FS_NONE) {
    if (auto object = attempt(hint)) return object;
  }
  for (uint32_t kind = 1; kind < fs_kind_count; ++kind) {
    if (kind == hint) continue;
    if (auto object = attempt(kind)) return object;
  }
  if (hint != PART_FS_NONE) throw InvalidFileSystem();
  return fs_open(info, PART_FS_NONE);
}

}  // namespace resizer
