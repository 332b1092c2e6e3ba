/*
 * Shows the editor's error boxes. A read error formats the sector into its catalog pattern. A
 * write error puts the catalog's fixed text above an absolute-sector line built from a disk
 * position.
 */
#include "editor/dialogs/qv_messages.h"

#include "editor/core/disk_position.h"
#include "engine/model/disk.h"
#include "engine/ptable/chs.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "resources/message_ids.h"

void qv_showError(FX::FXWindow* owner, const FXString& text) {
  showMessageBox(owner, MSGBOX_TYPE_ERROR, text, FXString(), MSGBOX_OK);
}

void qv_showReadError(FX::FXWindow* owner, uint32_t sector) {
  FXString text;
  qv_showError(owner, qv_formatMessage(text, MSG_SECTOR_READ_ERROR, sector));
}

void qv_showWriteError(FX::FXWindow* owner, stddisk* disk, uint32_t sector) {
  disk_position at;
  at.init(disk, sector, 0);
  FXString where;
  qv_absoluteSectorText(where, at);
  FXString text = catalogString(MSG_WRITE_ERROR);
  text.append(u'\n');
  text.append(where);
  qv_showError(owner, text);
}

void qv_absoluteSectorText(FXString& out, const disk_position& position) {
  chs at;
  // Without a disk no conversion runs, and the cylinder, head and sector come from the chs exactly
  // as constructed.
  if (position.disk) lba_to_chs(at, position.sector, position.disk->geometry);
  qv_formatMessage(out, MSG_ABSOLUTE_SECTOR, position.sector, at.cylinder, at.head, at.sector);
}
