#include "editor/app/switcher_settings.h"

#include <fx.h>

#include "editor/app/view_kinds.h"
#include "editor/dialogs/qv_encodings.h"

void qv_writeSwitcherLayout(FX::FXSettings& s, const char* section, const switcher_layout& l) {
  s.writeUnsignedEntry(section, switcher_disk_key, l.diskNumber);
  s.writeUnsignedEntry(section, switcher_first_sector_key, l.firstSector);
  s.writeUnsignedEntry(section, switcher_sector_count_key, l.sectorCount);
  s.writeUnsignedEntry(section, switcher_sector_key, l.sector);
  s.writeUnsignedEntry(section, switcher_offset_key, l.offset);
  if (const qv_view_kind* kind = qv_viewKind(l.viewIndex))
    s.writeStringEntry(section, switcher_view_key, kind->settingsName);
  if (const char* charset = qv_charsetName(l.encodingIndex))
    s.writeStringEntry(section, switcher_encoding_key, charset);
}

switcher_choices qv_readSwitcherChoices(FX::FXSettings& s, const char* section) {
  switcher_choices c;
  c.viewIndex = qv_viewBySettingsName(s.readStringEntry(section, switcher_view_key, ""));
  c.encodingIndex = qv_findCharsetByName(s.readStringEntry(section, switcher_encoding_key, ""));
  return c;
}
