/*
 * Steps through a parent's children one per call to next, keeping only the current child alive.
 * For a computer it resumes from the last disk id visited. For a disk it resumes from the previous
 * child's own engine object, skipping partition-table holders. Every call restores the engine's
 * current computer, disk, filter and holder through its state frame.
 */
#include "browser/disk/FXZDaItemEnumerator.h"

#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaPartitionItem.h"

#include <memory>

FXZDaItemEnumerator::FXZDaItemEnumerator(FXZDaBrowser* owner, const FXZDaItem* parentItem)
    : browser(owner), parent(parentItem ? static_cast<FXZDaItem*>(parentItem->clone()) : nullptr) {}

FXZDaItemEnumerator::~FXZDaItemEnumerator() {
  delete child;
  delete parent;
}

bool FXZDaItemEnumerator::hasCurrent() const { return child != nullptr; }

FXZBrowserItem* FXZDaItemEnumerator::current() { return child; }

void FXZDaItemEnumerator::next() {
  // The previous child lives until next returns, long enough for nextRegion to find its place from
  // it, and is deleted then; a pointer taken from current is invalid after the next call.
  const std::unique_ptr<FXZDaItem> previous(child);
  child = nullptr;
  // Without a parent, or under a region parent, the walk ends at once with no current child.
  if (!parent) return;
  switch (parent->getKind()) {
    case FXZDaItem::KIND_COMPUTER: child = nextDisk(); break;
    case FXZDaItem::KIND_DISK:
    case FXZDaItem::KIND_CONTAINER: child = nextRegion(previous.get()); break;
    default: break;
  }
  if (child && browser && browser->getTarget())
    browser->getTarget()->handle(browser, FXSEL(FX::SEL_VERIFY, browser->getSelector()), child);
}

FXZDaItem* FXZDaItemEnumerator::nextDisk() {
  // The walk goes over the parent's computer, whatever computer is current
  // around it, and puts the current one back.
  engine_link::state_frame frame({QUERY_COMPUTER_ID, QUERY_DISK_ID, QUERY_LIST_DISK_FILTER, QUERY_HOLDER});
  parent->selectInEngine();
  // Selecting the last disk visited (0 before the first) and stepping gives the following disk; a
  // disk id of 0 from the engine ends the walk.
  engine_link::command(CMD_SELECT_DISK, cursor);
  engine_link::command(CMD_NEXT_DISK, 0);
  const engine_word disk = engine_link::query(QUERY_DISK_ID);
  cursor = disk;
  return disk ? new FXZDaDiskItem(parent) : nullptr;
}

FXZDaItem* FXZDaItemEnumerator::nextRegion(const FXZDaItem* previous) {
  engine_link::state_frame frame({QUERY_COMPUTER_ID, QUERY_DISK_ID, QUERY_LIST_DISK_FILTER, QUERY_HOLDER});
  if (previous) {
    previous->selectInEngine();
    // A region that is gone ends the walk: from no holder the engine's next
    // holder would be the disk's first one again.
    if (engine_link::query(QUERY_HOLDER) == 0) {
      cursor = 0;
      return nullptr;
    }
    // Filters the holder list to the previous region's disk, so stepping cannot run onto another
    // disk's holders.
    engine_link::command(CMD_LIST_DISK_FILTER, engine_link::query(QUERY_DISK_ID));
  } else {
    engine_link::command(CMD_SELECT_DISK, parent->getDiskId());
    engine_link::command(CMD_LIST_DISK_FILTER, parent->getDiskId());
    engine_link::command(CMD_SELECT_HOLDER, 0);
  }
  FXZDaItem* found = nullptr;
  // Stops at the first holder that is not a partition table; reaching holder 0, or
  // MaxHoldersPerDisk steps without a find, ends the walk with null.
  for (FXuint n = 0; n < FXZDaItem::MaxHoldersPerDisk && !found; ++n) {
    engine_link::command(CMD_NEXT_HOLDER, 0);
    if (engine_link::query(QUERY_HOLDER) == 0) break;
    if (engine_link::query(QUERY_IS_TABLE)) continue;
    found = new FXZDaPartitionItem(parent);
  }
  cursor = engine_link::query(QUERY_HOLDER);
  return found;
}
