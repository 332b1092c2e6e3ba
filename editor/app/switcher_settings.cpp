/*
 * Writes a window's range, cursor, disk identity, view and encoding into a settings section and
 * reads them back in two ways: the view and encoding as choices for a new window, and the range
 * and cursor as a session to reopen. A session is reopened only after qv_sessionDiskExists accepts
 * its disk number and qv_sessionFits matches the stored identity against the disk now present.
 */
#include "editor/app/switcher_settings.h"

#include "editor/app/range_on_disk.h"
#include "editor/app/view_kinds.h"
#include "editor/core/qv_encodings.h"

#include <optional>

#include <fx.h>

void qv_writeSwitcherLayout(FX::FXSettings& s, const char* section, const switcher_layout& l) {
  s.writeUnsignedEntry(section, switcher_disk_key, l.diskNumber);
  s.writeUnsignedEntry(section, switcher_first_sector_key, l.firstSector);
  s.writeUnsignedEntry(section, switcher_sector_count_key, l.sectorCount);
  s.writeUnsignedEntry(section, switcher_sector_key, l.sector);
  s.writeUnsignedEntry(section, switcher_offset_key, l.offset);
  s.writeUnsignedEntry(section, switcher_disk_last_sector_key, l.diskLastSector);
  s.writeUnsignedEntry(section, switcher_disk_signature_key, l.diskSignature);
  // View and encoding go in as names, not indexes; when an index names nothing, any entry already
  // in the section stays as it was.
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

switcher_session qv_readSwitcherSession(FX::FXSettings& s, const char* section) {
  switcher_session session;
  // Each read falls back to the struct's own default, so a section without entries keeps
  // 0xFFFFFFFF here, which qv_sessionDiskExists turns down for any smaller disk count.
  session.diskNumber = s.readUnsignedEntry(section, switcher_disk_key, session.diskNumber);
  session.firstSector = s.readUnsignedEntry(section, switcher_first_sector_key, session.firstSector);
  session.sectorCount = s.readUnsignedEntry(section, switcher_sector_count_key, session.sectorCount);
  session.sector = s.readUnsignedEntry(section, switcher_sector_key, session.sector);
  session.offset = s.readUnsignedEntry(section, switcher_offset_key, session.offset);
  // Both identity entries must exist; without them the zeros read below are never compared, as
  // qv_sessionFits stops at diskKnown first.
  session.diskKnown =
      s.existingEntry(section, switcher_disk_last_sector_key) && s.existingEntry(section, switcher_disk_signature_key);
  session.diskLastSector = s.readUnsignedEntry(section, switcher_disk_last_sector_key, 0);
  session.diskSignature = s.readUnsignedEntry(section, switcher_disk_signature_key, 0);
  return session;
}

bool qv_sessionDiskExists(const switcher_session& session, uint32_t diskCount) {
  // With diskCount 2, numbers 1 and 2 pass; 0 and 3 fail.
  return session.diskNumber != 0 && session.diskNumber <= diskCount;
}

bool qv_sessionFits(const switcher_session& session, const session_disk& disk) {
  // A range stored without its disk's identity could lie on any disk.
  if (!session.diskKnown) return false;
  if (session.diskLastSector != disk.lastSector || session.diskSignature != disk.signature) return false;
  // A range that runs past the disk's end is not reopened, not even cut.
  const std::optional<sector_range> range = qv_rangeOnDisk(session.firstSector, session.sectorCount, disk.lastSector);
  // First 100, count 50 on a disk ending at 120 gives a cut range of 21 sectors, not 50, so the
  // session is refused; a count of 0 gives no range at all.
  if (!range || range->count != session.sectorCount) return false;
  // last() is inclusive: for 100 and 50 the cursor may lie on sectors 100 to 149.
  if (session.sector < range->first || session.sector > range->last()) return false;
  // With 512-byte sectors, offsets 0 to 511 pass.
  return session.offset < disk.sectorSize;
}
