// The disk browser's items over the fake engine: what the enumerators make
// of a computer's disks and a disk's holders, how items compare, their
// details (read once, again after invalidation), and that no call leaves
// the engine's cursor anywhere but where it found it.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaComputerItem.h"
#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "disk_model.h"

#include <memory>

#include <gtest/gtest.h>

using namespace disktest;

namespace {

// Snapshot of every part of the fake engine's cursor that an item call could move: the current
// computer, disk and holder, plus the list disk filter. The defaulted == compares all four, so a
// change in any one of them fails a comparison.
struct Cursor {
  fake_computer* computer;
  fake_disk* disk;
  fake_holder* holder;
  engine_word diskFilter;
  bool operator==(const Cursor&) const = default;
};

Cursor cursorOf(fake_engine& e) {
  return {e.current_computer(), e.current_disk(), e.current_holder(), e.state[QUERY_LIST_DISK_FILTER]};
}

// Each test runs over a fresh DiskModel. TearDown fails the test if the fake engine logged any
// problem during it, including cursor moves outside a frame.
class DiskItems : public ::testing::Test {
 protected:
  void SetUp() override { pinLocale(); }
  void TearDown() override { EXPECT_EQ(m.engine.problems(), ""); }

  // The disk items of the local computer, and the regions of one of them.
  std::vector<std::unique_ptr<FXZDaItem>> disks() { return children(browser, nullptr); }
  // Looks the disk up by id among freshly enumerated disks and returns that disk's children. An id
  // no disk has gives an empty vector rather than a failure.
  std::vector<std::unique_ptr<FXZDaItem>> regions(uint32_t diskId) {
    for (auto& d : disks())
      if (d->getDiskId() == diskId) return children(browser, d.get());
    return {};
  }

  DiskModel m;
  // Built with no target and selector 0, unlike the browser in TheTargetHearsOfEveryItemMade.
  FXZDaBrowser browser{nullptr, nullptr, 0};
};

// The sector ranges show the gaps left for tables. The primary covers 2048 to 6143, and the first
// logical starts at 8192. The logicals are 2048 apart from each other. The unallocated region runs
// from 14336 to the disk's end at 20480, the sector count DiskDetails reads.
TEST_F(DiskItems, ADiskListsItsRegionsInOrderWithoutItsTables) {
  const auto found = regions(1);
  struct Expected {
    FXint kind;
    FXuint first, count;
  };
  const Expected expected[] = {
      {FXZDaItem::KIND_PRIMARY, 2048, 4096},
      {FXZDaItem::KIND_LOGICAL, 8192, 2048},
      {FXZDaItem::KIND_LOGICAL, 12288, 2048},
      {FXZDaItem::KIND_UNALLOCATED, 14336, 6144},
  };
  ASSERT_EQ(found.size(), std::size(expected));
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    // dynamic_cast checks that every region, the free space included, is a partition item before
    // its sector fields are read.
    const auto* region = dynamic_cast<const FXZDaPartitionItem*>(found[i].get());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getKind(), expected[i].kind);
    EXPECT_EQ(region->getFirstSector(), expected[i].first);
    EXPECT_EQ(region->getSectorCount(), expected[i].count);
    EXPECT_EQ(region->getDiskId(), 1u);
    ASSERT_NE(region->getParent(), nullptr);
    EXPECT_EQ(region->getParent()->getKind(), FXZDaItem::KIND_DISK);
  }
  // Partition ids are checked only on two regions; the free space and the first logical are left
  // out.
  EXPECT_EQ(static_cast<const FXZDaPartitionItem*>(found[0].get())->getPartitionId(), 102u);
  EXPECT_EQ(static_cast<const FXZDaPartitionItem*>(found[2].get())->getPartitionId(), 110u);
}

// Disk 2 is the overlay disk; its whole content comes back as one unsupported item, with no sector
// layout.
TEST_F(DiskItems, FreeSpaceOnADiskWithAnOverlayIsUnsupported) {
  const auto found = regions(2);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->getKind(), FXZDaItem::KIND_UNSUPPORTED);
}

TEST_F(DiskItems, TheComputerListsItsOwnDisksWhicheverComputerIsCurrent) {
  // The editor stands on the archive computer; the browser's root is the
  // local one.
  m.engine.select(m.archive);
  // Only the local computer's two disks appear, and the enumeration leaves the archive computer
  // current.
  const auto found = disks();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->getDiskId(), 1u);
  EXPECT_EQ(found[1]->getDiskId(), 2u);
  EXPECT_EQ(found[0]->getKind(), FXZDaItem::KIND_DISK);
  EXPECT_EQ(m.engine.current_computer(), m.archive);
}

// Uses a bare engine with one local computer that has no disks, and clears the cursor. hasCurrent
// must be false both before the first next() and after it.
TEST(DiskBrowser, AComputerWithoutDisksHasNoChildAtOnce) {
  fake_engine empty;
  empty.add_local_computer();
  empty.select(nullptr);
  FXZDaBrowser alone(nullptr, nullptr, 0);
  std::unique_ptr<FXZBrowserEnumerator> e(alone.createEnumerator(nullptr));
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->hasCurrent());
  e->next();
  EXPECT_FALSE(e->hasCurrent());
  EXPECT_EQ(empty.problems(), "");
}

// The cursor is set to values the browser has no reason to produce: a holder on the archive
// computer's disk and filter 9. Any restore that falls back to defaults would then show up in the
// comparison.
TEST_F(DiskItems, NoCallMovesTheCursor) {
  // Where the editor stands: a holder of another computer's disk, and a
  // list filter of its own.
  m.engine.select(m.archive, m.archived, &m.archived->holders[0]);
  m.engine.state[QUERY_LIST_DISK_FILTER] = 9;
  const Cursor before = cursorOf(m.engine);
  auto unchanged = [&](const char* after) { EXPECT_EQ(cursorOf(m.engine), before) << "after " << after; };

  std::unique_ptr<FXZBrowserEnumerator> overDisks(browser.createEnumerator(nullptr));
  // An enumerator starts before its first item, so next() must come before the first hasCurrent().
  // The same pattern is used for the inner region loop.
  for (overDisks->next(); overDisks->hasCurrent(); overDisks->next()) {
    unchanged("the next disk");
    auto* disk = static_cast<FXZDaItem*>(overDisks->current());
    disk->loadDetails();
    unchanged("a disk's details");
    std::unique_ptr<FXZBrowserEnumerator> overRegions(browser.createEnumerator(disk));
    for (overRegions->next(); overRegions->hasCurrent(); overRegions->next()) {
      unchanged("the next region");
      auto* region = static_cast<FXZDaItem*>(overRegions->current());
      region->loadDetails();
      unchanged("a region's details");
      // The texts are requested only for their engine access; their content isn't checked here.
      FXString text;
      browser.getItemText(text, region);
      browser.getItemDescription(text, region);
      unchanged("a region's texts");
    }
    unchanged("the last region");
  }
  unchanged("the last disk");
  // Every cursor move came inside a frame (the fake checks at TearDown).
}

// With the archive current and no disk selected, walking disk 1's regions must leave both the
// computer and the empty disk slot as they were.
TEST_F(DiskItems, AWalkOverADiskPutsBackACurrentComputerWithoutADisk) {
  // Selecting the previous region moves the computer too; the frame must
  // bring back the one that was current, not only the disk.
  m.engine.select(m.archive);
  const auto found = regions(1);
  EXPECT_EQ(found.size(), 4u);
  EXPECT_EQ(m.engine.current_computer(), m.archive);
  EXPECT_EQ(m.engine.current_disk(), nullptr);
}

// Counts only SEL_VERIFY messages with selector id 65 and a non-null item pointer. Only the root's
// children are made here, so the count equals the two disks.
TEST_F(DiskItems, TheTargetHearsOfEveryItemMade) {
  struct Target : FX::FXObject {
    int verified = 0;
    long handle(FX::FXObject*, FX::FXSelector sel, void* ptr) override {
      if (FXSELTYPE(sel) == FX::SEL_VERIFY && FXSELID(sel) == 65 && ptr) ++verified;
      return 1;
    }
  } target;
  FXZDaBrowser told(nullptr, &target, 65);
  const auto found = children(told, nullptr);
  EXPECT_EQ(target.verified, 2);
}

// The first next() stands on the primary. Once its unique id no longer matches, the following
// next() ends the walk instead of moving on to the first logical.
TEST_F(DiskItems, ARegionThatIsGoneEndsTheWalk) {
  const auto all = regions(1);
  std::unique_ptr<FXZBrowserEnumerator> e(browser.createEnumerator(disks()[0].get()));
  e->next();
  ASSERT_TRUE(e->hasCurrent());
  // The partition the walk stands on is deleted meanwhile.
  m.primary->unique_id = 9999;
  e->next();
  EXPECT_FALSE(e->hasCurrent());
}

// equals gives 1 for the same item and 2 when b lies within a, such as a computer over a disk or a
// disk over its regions. Anything else gives 0. Containment runs one way only: a disk doesn't
// contain its computer, and a partition doesn't contain its disk. The tag takes part in the
// comparison, so a tagged clone is unequal.
TEST_F(DiskItems, EqualsTable) {
  const auto disk = disks();
  const auto onFirst = regions(1);
  const auto onSecond = regions(2);
  FXZDaComputerItem computer;
  std::unique_ptr<FXZDaItem> primaryAgain(static_cast<FXZDaItem*>(onFirst[0]->clone()));
  std::unique_ptr<FXZDaItem> freeAgain(static_cast<FXZDaItem*>(onFirst[3]->clone()));
  std::unique_ptr<FXZDaItem> tagged(static_cast<FXZDaItem*>(onFirst[0]->clone()));
  tagged->tag = 7;
  struct Row {
    const char* what;
    const FXZDaItem* a;
    const FXZDaItem* b;
    FXint expected;
  };
  const Row rows[] = {
      {"computer, computer", &computer, &computer, 1},
      {"computer, disk", &computer, disk[0].get(), 2},
      {"computer, partition", &computer, onFirst[1].get(), 2},
      {"disk, computer", disk[0].get(), &computer, 0},
      {"disk, itself", disk[0].get(), disk[0].get(), 1},
      {"disk, another disk", disk[0].get(), disk[1].get(), 0},
      {"disk, a partition on it", disk[0].get(), onFirst[0].get(), 2},
      {"disk, its free space", disk[0].get(), onFirst[3].get(), 2},
      {"disk, a region of another disk", disk[0].get(), onSecond[0].get(), 0},
      {"partition, its disk", onFirst[0].get(), disk[0].get(), 0},
      {"partition, its clone", onFirst[0].get(), primaryAgain.get(), 1},
      {"partition, another partition", onFirst[1].get(), onFirst[2].get(), 0},
      {"partition, the same one tagged", onFirst[0].get(), tagged.get(), 0},
      {"free space, its clone", onFirst[3].get(), freeAgain.get(), 1},
      {"free space, a partition", onFirst[3].get(), onFirst[0].get(), 0},
      {"free space, free space of another disk", onFirst[3].get(), onSecond[0].get(), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(r.a->equals(r.b), r.expected) << r.what;
}

// Bus type 3 is set on the plain disk's answers so the test can check that getBusType reports the
// engine's value. The second disk is never loaded, so its number stays 0.
TEST_F(DiskItems, DiskDetails) {
  m.plain->answers[QUERY_DISK_BUS_TYPE] = 3;
  m.plain->answers[QUERY_DISK_BUS] = 1;
  auto found = disks();
  auto* disk = static_cast<FXZDaDiskItem*>(found[0].get());
  EXPECT_FALSE(disk->detailsLoaded());
  disk->loadDetails();
  EXPECT_TRUE(disk->detailsLoaded());
  EXPECT_EQ(disk->getDiskNumber(), 1u);
  EXPECT_EQ(disk->getSectorCount(), 20480u);
  EXPECT_EQ(disk->getSectorSize(), 512u);
  EXPECT_EQ(disk->getBusType(), 3u);
  // F, D and F: each letter once, in order.
  EXPECT_EQ(utf8(disk->getLetters()), "D:, F:");
  EXPECT_EQ(static_cast<FXZDaDiskItem*>(found[1].get())->getDiskNumber(), 0u) << "not loaded";
}

// Bit n of the set stands for the letter 'A'+n. Bits 3 and 5 give D and F, and bits 0 and 25 give
// the two ends of the alphabet. An empty set gives an empty text.
TEST(DiskLetters, TextOfALetterSet) {
  EXPECT_EQ(utf8(fxDriveLettersText(0)), "");
  EXPECT_EQ(utf8(fxDriveLettersText((1u << 3) | (1u << 5))), "D:, F:");
  EXPECT_EQ(utf8(fxDriveLettersText((1u << 0) | (1u << 25))), "A:, Z:");
}

// QUERY_PARTITION_TYPE queries count engine reads. A second load with details present costs
// nothing, and so does loading a clone of a loaded item. After invalidate, the next load reads
// again and picks up the changed answer, 0x0B.
TEST_F(DiskItems, DetailsAreReadOnceAndAgainAfterInvalidation) {
  auto found = regions(1);
  FXZDaItem* primary = found[0].get();
  const size_t before = m.engine.queries(QUERY_PARTITION_TYPE);
  primary->loadDetails();
  primary->loadDetails();
  EXPECT_EQ(m.engine.queries(QUERY_PARTITION_TYPE), before + 1);
  // A clone of a loaded item brings its details along.
  std::unique_ptr<FXZDaItem> copy(static_cast<FXZDaItem*>(primary->clone()));
  copy->loadDetails();
  EXPECT_EQ(m.engine.queries(QUERY_PARTITION_TYPE), before + 1);
  EXPECT_EQ(static_cast<FXZDaPartitionItem*>(copy.get())->getPartitionType(), 0x0C);

  m.primary->answers[QUERY_PARTITION_TYPE] = 0x0B;
  primary->invalidate();
  primary->loadDetails();
  EXPECT_EQ(m.engine.queries(QUERY_PARTITION_TYPE), before + 2);
  EXPECT_EQ(static_cast<FXZDaPartitionItem*>(primary)->getPartitionType(), 0x0B);
}

// The first description loads the current item's details, and the count is taken after it.
// CHANGED_DETAILS makes the next description read once more. CHANGED_CURRENT doesn't.
TEST_F(DiskItems, TheBrowserDropsTheCurrentItemsDetailsWhenTold) {
  auto found = regions(1);
  browser.setCurrentItem(found[1].get(), false);
  FXString text;
  browser.getItemDescription(text, browser.getCurrentItem());
  const size_t loads = m.engine.queries(QUERY_PARTITION_TYPE);
  browser.getItemDescription(text, browser.getCurrentItem());
  EXPECT_EQ(m.engine.queries(QUERY_PARTITION_TYPE), loads);
  browser.notifyChanged(FXZDaBrowser::CHANGED_DETAILS);
  browser.getItemDescription(text, browser.getCurrentItem());
  EXPECT_EQ(m.engine.queries(QUERY_PARTITION_TYPE), loads + 1);
  // Other changes keep them.
  browser.notifyChanged(FXZBrowser::CHANGED_CURRENT);
  browser.getItemDescription(text, browser.getCurrentItem());
  EXPECT_EQ(m.engine.queries(QUERY_PARTITION_TYPE), loads + 1);
}

// The free space was found at 14336. Moving the holder's start to 30000 leaves no holder at that
// sector, so the load sets FLAG_NO_HOLDER and leaves the partition type at 0.
TEST_F(DiskItems, ARegionWithoutAHolderLoadsAsNothing) {
  auto found = regions(1);
  FXZDaItem* free = found[3].get();
  // The free space was taken meanwhile: no holder starts there any more.
  m.freeSpace->answers[QUERY_HOLDER_START] = 30000;
  free->loadDetails();
  EXPECT_TRUE(free->hasFlag(FXZDaItem::FLAG_NO_HOLDER));
  EXPECT_EQ(static_cast<FXZDaPartitionItem*>(free)->getPartitionType(), 0);
}

// The answers are set before regions() so that they're in place when details load. Each answer set
// here corresponds to one flag in the expected set. The disk's exclusive answer reaches its
// regions, and the computer's mode answer does too.
TEST_F(DiskItems, FlagsOfARegion) {
  m.primary->answers[QUERY_HOLDER_ACTIVE] = 1;
  m.primary->answers[QUERY_HIDDEN_STATE] = 2;
  m.primary->answers[QUERY_FS_RECOGNIZED] = 1;
  m.primary->answers[QUERY_INFO_CHECKED] = 1;
  m.primary->answers[QUERY_HOLDER_TAG] = 3;
  m.plain->answers[QUERY_DISK_EXCLUSIVE] = 1;
  m.local->answers[QUERY_COMPUTER_MODE7] = 1;
  m.primary->answers[QUERY_NO_FS_DETAILS] = 1;
  auto found = regions(1);
  found[0]->loadDetails();
  const FXuint expected = FXZDaItem::DETAILS_LOADED | FXZDaItem::FLAG_ACTIVE | FXZDaItem::FLAG_HIDDEN |
                          FXZDaItem::FLAG_CHECKED | FXZDaItem::FLAG_RECOGNIZED | FXZDaItem::FLAG_MARKED |
                          FXZDaItem::FLAG_EXCLUSIVE | FXZDaItem::FLAG_NORMAL_MODE | FXZDaItem::FLAG_NO_FS_DETAILS;
  EXPECT_EQ(found[0]->getFlags(), expected);
  // The free space's flags are its own.
  found[3]->loadDetails();
  // The free space gets only the disk-level exclusive flag; the partition answers set above don't
  // carry over to it.
  EXPECT_EQ(found[3]->getFlags(), FXZDaItem::DETAILS_LOADED | FXZDaItem::FLAG_EXCLUSIVE);
}

// require_frames is turned off so that these deliberate moves outside a frame aren't logged as
// problems at TearDown. Selecting a disk clears the holder. Selecting a default computer item
// leaves the archive current with no disk.
TEST_F(DiskItems, SelectingAnItemMovesTheCursorToIt) {
  const auto found = regions(1);
  // selectInEngine is the one call meant to move the cursor.
  m.engine.require_frames = false;
  found[2]->selectInEngine();
  EXPECT_EQ(m.engine.current_holder(), m.secondLogical);
  found[3]->selectInEngine();
  EXPECT_EQ(m.engine.current_holder(), m.freeSpace);
  disks()[1]->selectInEngine();
  EXPECT_EQ(m.engine.current_disk(), m.overlay);
  EXPECT_EQ(m.engine.current_holder(), nullptr);
  m.engine.select(m.archive);
  FXZDaComputerItem().selectInEngine();
  EXPECT_EQ(m.engine.current_computer(), m.archive);
  EXPECT_EQ(m.engine.current_disk(), nullptr);
}

// Disabling an item one by one through addToList also takes that item out of isKindListed. Another
// item of the same kind, found[2], stays listed.
TEST_F(DiskItems, DisabledAndListedKinds) {
  const auto found = regions(1);
  browser.getDisabledKinds().insert(FXZDaItem::KIND_UNALLOCATED);
  browser.getListedKinds().insert(FXZDaItem::KIND_LOGICAL);
  EXPECT_TRUE(browser.isEnabled(found[0].get()));
  EXPECT_FALSE(browser.isEnabled(found[3].get()));
  EXPECT_TRUE(browser.isKindListed(found[1].get()));
  EXPECT_FALSE(browser.isKindListed(found[0].get()));
  browser.addToList(FXZBrowser::LIST_DISABLED, found[1].get(), false);
  EXPECT_FALSE(browser.isEnabled(found[1].get()));
  EXPECT_FALSE(browser.isKindListed(found[1].get()));
  EXPECT_TRUE(browser.isKindListed(found[2].get()));
}

// The current item is checked with equals, not by pointer. After the selection is cleared, the
// same item sent again doesn't select it a second time.
TEST_F(DiskItems, AChangeFromOutsideChoosesTheItem) {
  const auto found = regions(1);
  browser.handle(nullptr, FXSEL(FX::SEL_CHANGED, 0), found[1].get());
  ASSERT_NE(browser.getCurrentItem(), nullptr);
  EXPECT_EQ(browser.getCurrentItem()->equals(found[1].get()), 1);
  EXPECT_TRUE(browser.isSelected(found[1].get()));
  // The same item again changes nothing.
  browser.clearList(FXZBrowser::LIST_SELECTION, false);
  browser.handle(nullptr, FXSEL(FX::SEL_CHANGED, 0), found[1].get());
  EXPECT_FALSE(browser.isSelected(found[1].get()));
}

// Colours follow the kind: the primary, the logicals and the unallocated space each have their
// own. The unsupported region and the disk share the same grey.
TEST_F(DiskItems, RegionColours) {
  const auto found = regions(1);
  const auto unsupported = regions(2);
  EXPECT_EQ(browser.getItemColor(found[0].get()), FXRGBA(255, 204, 0, 255));
  EXPECT_EQ(browser.getItemColor(found[1].get()), FXRGBA(102, 102, 204, 255));
  EXPECT_EQ(browser.getItemColor(found[3].get()), FXRGBA(102, 204, 51, 255));
  EXPECT_EQ(browser.getItemColor(unsupported[0].get()), FXRGBA(102, 102, 102, 255));
  EXPECT_EQ(browser.getItemColor(disks()[0].get()), FXRGBA(102, 102, 102, 255));
}

// Without the application, icons come back as null, both for an item and for a bare icon index.
TEST_F(DiskItems, IconsNeedTheSystemsApplication) {
  const auto found = regions(1);
  EXPECT_EQ(browser.getItemIcon(found[0].get(), FXZDaBrowser::ICON_SMALL), nullptr);
  EXPECT_EQ(browser.getIcon(27), nullptr);
}

}  // namespace
