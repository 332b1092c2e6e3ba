#include "editor/dialogs/goto_address.h"

#include "platform/number_text.h"

namespace {

// A decimal number of at most 32 bits, not above `limit`.
bool parseUpTo(const FXString& text, uint64_t limit, uint32_t* out) {
  FXulong value = 0;
  if (!parseNumber(value, text, 10) || value > 0xFFFFFFFFull || value > limit) return false;
  *out = uint32_t(value);
  return true;
}

}  // namespace

goto_address::from_absolute goto_address::fromAbsolute(const FXString& text) const {
  from_absolute out;
  uint32_t sector = 0;
  if (!parseUpTo(text, 0xFFFFFFFFull, &sector)) return out;
  out.sector = sector;
  if (sector <= diskLast) {
    lba_to_chs(out.address, sector, geometry);
    out.valid = chs_fits(out.address, geometry);
  }
  // The number alone decides: a sector without an address is reached too.
  out.accepted = sector >= first && sector <= last && sector <= diskLast;
  return out;
}

goto_address::from_chs goto_address::fromChs(const FXString& cylinder, const FXString& head,
                                             const FXString& sector) const {
  from_chs out;
  chs at;
  uint32_t c = 0, h = 0, s = 0;
  if (!parseUpTo(cylinder, geometry.cylinder, &c) || !parseUpTo(head, geometry.head, &h) ||
      !parseUpTo(sector, geometry.sector, &s))
    return out;
  at.cylinder = c;
  at.head = uint8_t(h);
  at.sector = uint8_t(s);
  if (!chs_fits(at, geometry)) return out;
  // Computed in 64 bits: an address beyond the 32-bit sector numbers names
  // none (rather than one wrapped back to the disk's start).
  const uint64_t lba = (uint64_t(c) * (uint64_t(geometry.head) + 1) + h) * geometry.sector + s - 1;
  if (lba > 0xFFFFFFFFull) return out;
  out.valid = true;
  out.sector = uint32_t(lba);
  out.accepted = out.sector >= first && out.sector <= last && out.sector <= diskLast;
  return out;
}
