/*
 * Builds a two-column properties dialog for one disk. It selects the disk in the engine, then asks
 * for one value at a time, adding the label to the left column and the value to the right in the
 * same call so the rows stay aligned. Optional rows (system name, model, the interface block)
 * appear only when the engine has something to show, and the interface rows differ between ATA
 * buses and others. The show function runs the dialog modally and frees it when execute returns.
 */
#include "editor/dialogs/qv_properties_dlg.h"

#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaBrowser.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/number_text.h"
#include "resources/message_ids.h"

#include <memory>

namespace {

constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE;

FXString decimal(uint64_t value) {
  FXString text;
  return text.format(u"%I64u", value);
}

uint32_t query(uint32_t id) { return uint32_t(engine_link::query(id)); }

// The current disk's cylinders, up to the one that holds its last sector.
// The engine's geometry ends where its 32-bit sector numbers do; a disk
// past them counts its cylinders from the device's own sector count, so
// that they tell the same size as the total.
uint64_t cylinderCount() {
  const uint64_t model = uint64_t(query(QUERY_DISK_MAX_CYLINDER)) + 1;
  const uint64_t sectors = engine_link::device_sectors();
  const uint64_t perCylinder = (uint64_t(query(QUERY_DISK_MAX_HEAD)) + 1) * query(QUERY_DISK_SECTORS_PER_TRACK);
  // Example: 16 heads of 63 sectors make 1008 sectors a cylinder, and a device of 5000000000
  // sectors past the engine's last sector gives 4999999999 / 1008 + 1 = 4960318 cylinders. When
  // the device's count does not exceed the engine's, or a cylinder has no sectors, the engine's
  // own count stands.
  if (perCylinder == 0 || sectors <= uint64_t(query(QUERY_DISK_LAST_SECTOR)) + 1) return model;
  return (sectors - 1) / perCylinder + 1;
}

}  // namespace

qv_properties_dlg::qv_properties_dlg(FX::FXWindow* owner, uint32_t diskId)
    : FXZDialog(qv_dialogOwner(owner), toFox(catalogString(MSG_PROPERTIES_TITLE)), dialog_decorations, 0, 0, 0, 0, 10,
                10, 10, 10, 4, 4) {
  auto* columns = new FXZHorizontalFrame(this, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
  labels = new FXZVerticalFrame(columns, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
  values = new FXZVerticalFrame(columns, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);

  // Every query below reads the disk selected here, so the selection must come first.
  engine_link::command(CMD_SELECT_DISK, diskId);
  if (const auto* name = reinterpret_cast<const char16_t*>(engine_link::query(QUERY_DISK_SYSTEM_NAME)); name && *name)
    addRow(MSG_SYSTEM_NAME, FXString(name));
  if (const FXString model =
          FXZDaBrowser::getDiskModelText(reinterpret_cast<const char*>(engine_link::query(QUERY_DISK_MODEL)));
      !model.isEmpty())
    addRow(MSG_MODEL, model);
  addRow(MSG_SECTORS_PER_TRACK, decimal(query(QUERY_DISK_SECTORS_PER_TRACK)));
  addRow(MSG_HEADS, decimal(uint64_t(query(QUERY_DISK_MAX_HEAD)) + 1));
  addRow(MSG_CYLINDERS, decimal(cylinderCount()));
  // The device's own count: a disk may have more sectors than the engine's
  // 32-bit sector numbers reach, and it is never shown smaller than it is.
  const double bytes = double(engine_link::device_sectors()) * double(query(QUERY_SECTOR_SIZE));
  addRow(MSG_PROPERTIES_TOTAL_SIZE, formatSize(bytes, sizeUnitAuto, -1));

  // The interface rows appear only for a bus type that FXZDaBrowser has a name for.
  const uint32_t bus = query(QUERY_DISK_BUS_TYPE);
  if (FXZDaBrowser::hasBusTypeName(FXint(bus))) {
    FXString busName;
    FXZDaBrowser::getBusTypeText(&busName, FXint(bus));
    addRow(MSG_INTERFACE, busName);
    if (FXZDaBrowser::isAtaBus(bus)) {
      addRow(MSG_CONTROLLER, decimal(query(QUERY_DISK_ADAPTER)));
      // Bus 0 is shown as the primary channel and device 0 as the master; any other number reads
      // as secondary or slave.
      addRow(MSG_CHANNEL, catalogString(query(QUERY_DISK_BUS) == 0 ? MSG_PRIMARY_CHANNEL : MSG_SECONDARY_CHANNEL));
      addRow(MSG_LOCATION, catalogString(query(QUERY_DISK_DEVICE) == 0 ? MSG_MASTER_DEVICE : MSG_SLAVE_DEVICE));
    } else {
      addRow(MSG_ADAPTER, decimal(query(QUERY_DISK_ADAPTER)));
      addRow(MSG_BUS, decimal(query(QUERY_DISK_BUS)));
      addRow(MSG_DEVICE, decimal(query(QUERY_DISK_DEVICE)));
    }
  }

  qv_makeButton(
      this, catalogString(MSG_DIALOG_OK), this, FX::FXDialogBox::ID_ACCEPT,
      FXuint(FX::BUTTON_DEFAULT) | FX::BUTTON_INITIAL | FX::FRAME_RAISED | FX::FRAME_THICK | FX::LAYOUT_CENTER_X)
      ->setFocus();
}

void qv_properties_dlg::addRow(FXuint label, const FXString& value) {
  qv_makeLabel(labels, catalogString(label))->setJustify(FX::JUSTIFY_LEFT);
  qv_makeLabel(values, value)->setJustify(FX::JUSTIFY_LEFT);
}

FXint qv_properties_dlg::getDefaultWidth() {
  const FXint w = FXZDialog::getDefaultWidth();
  FX::FXFont* font = getApp()->getNormalFont();
  // Without a normal font, the layout's width is used unchanged.
  return font ? std::max(w, font->getTextWidth(getTitle())) : w;
}

void qv_showDiskProperties(FX::FXWindow* owner, uint32_t diskId) {
  // The unique_ptr deletes the dialog once execute returns.
  std::unique_ptr<qv_properties_dlg> dialog(new qv_properties_dlg(owner, diskId));
  dialog->execute(FX::PLACEMENT_SCREEN);
}
