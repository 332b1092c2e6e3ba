// Walks the children of a disk browser's item through the engine: the
// disks of a computer, or the regions of a disk in the disk's order (its
// partition tables, the MBR and the extended partitions' tables, never
// become items; the space behind a table that could not be read is a
// region the engine reports as such).  It stands before the first child
// until next is called.
// Each step moves the engine's cursor only inside a state frame, so the
// current computer, disk and holder are the same after every call as
// before it.
//
// The browser's target is told of every child made, with
// FXSEL(SEL_VERIFY, message) and the child as data.
#pragma once

#include "browser/framework/FXZBrowserEnumerator.h"
#include "engine/ops/engine.h"

class FXZDaBrowser;
class FXZDaItem;

class FXZDaItemEnumerator : public FXZBrowserEnumerator {
 public:
  // Over the children of a clone of `parent`.
  FXZDaItemEnumerator(FXZDaBrowser* browser, const FXZDaItem* parent);
  ~FXZDaItemEnumerator() override;
  FXZDaItemEnumerator(const FXZDaItemEnumerator&) = delete;
  FXZDaItemEnumerator& operator=(const FXZDaItemEnumerator&) = delete;

  void next() override;
  bool hasCurrent() const override;
  FXZBrowserItem* current() override;

 private:
  FXZDaItem* nextDisk();
  FXZDaItem* nextRegion(const FXZDaItem* previous);

  FXZDaBrowser* browser;
  FXZDaItem* parent;
  // The last child visited: a disk id or a holder; 0 before the first.
  engine_word cursor = 0;
  FXZDaItem* child = nullptr;
};
