/*
 * The computer item at the tree's root. It compares as the same item to any computer item and as
 * containing every other item, selects the computer in the engine with no disk or holder, and has
 * only catalog names as details.
 */
#include "browser/disk/FXZDaComputerItem.h"

#include "browser/app/engine_link.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

FXZDaComputerItem::FXZDaComputerItem(const FXZDaItem* parentItem) : FXZDaItem(KIND_COMPUTER, parentItem) {}

FXZDaComputerItem::~FXZDaComputerItem() = default;

FXint FXZDaComputerItem::equals(const FXZBrowserItem* other) const {
  if (!other) return NotSame;
  // Any non-computer item counts as inside, so the computer is the ancestor of every item.
  return other->getKind() == KIND_COMPUTER ? FXint(SameItem) : LiesInside;
}

FXZBrowserItem* FXZDaComputerItem::clone() const { return new FXZDaComputerItem(*this); }

FXbool FXZDaComputerItem::getColumnText(FXint column, FXString* out) const {
  FXString text;
  switch (column) {
    case 0: text = catalogString(MSG_LOCAL_COMPUTER); break;
    case 1:
    case 2: text = catalogString(MSG_MY_COMPUTER); break;
    default: return FXZDaItem::getColumnText(column, out);
  }
  if (out) *out = text;
  return true;
}

void FXZDaComputerItem::selectInEngine() const {
  engine_link::command(CMD_SELECT_COMPUTER, computerId);
  engine_link::command(CMD_SELECT_DISK, 0);
  engine_link::command(CMD_SELECT_HOLDER, 0);
}

void FXZDaComputerItem::loadDetails() { flags |= DETAILS_LOADED; }
