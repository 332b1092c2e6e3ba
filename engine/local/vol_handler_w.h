// A partition's operating-system volume on this machine, reached through
// the disk-access layer. The library handle is shared with the handler's
// clones (shared_volume_handle): close() closes it for all of them, and
// otherwise it is closed when the last of them lets go of it.
#pragma once

#include "engine/local/frimlok.h"
#include "engine/model/volume.h"

#include <cstdint>

class vol_handler_w : public vol_handler {
 public:
  // A handler without a volume: every lock succeeds at once (lock flags 2).
  vol_handler_w();
  // Owns handle from here on; number, letter and label come from info.
  vol_handler_w(fk_handle handle, const fk_volume_info& info);

  vol_handler* clone() override;
  void* handle() const override;
  uint32_t number() const override { return volume_number; }
  uint8_t letter() const override { return drive_letter; }
  const char16_t* label() const override;
  void set_letter_field(uint8_t letter) override { drive_letter = letter; }
  uint32_t volume_flags() override;
  void close() override;
  bool create_volume(holder* partition) override;
  bool delete_volume() override;
  bool extend_volume(uint32_t size) override;
  opened_files_list* opened_files() override;
  const char16_t* fresh_label() override;
  uint64_t usage() override;
  bool lock_mode2() override;
  bool lock_mode1() override;
  bool lock_mode4() override;
  bool set_letter(uint8_t letter) override;
  bool dismount() override;
  bool unlock() override;
  void reset() override;

  static constexpr std::size_t label_units = 256;

 private:
  fk_handle library_handle() const;
  void take_label(const char16_t* units);
  bool lock_in_mode(uint32_t mode);

  uint32_t volume_number = 0;
  volume_handle_ref shared_handle;
  uint8_t drive_letter = 0;
  char16_t label_text[label_units + 1] = {};
};
