// The disk map on a display, over the real engine and a disk image that
// sfdisk partitioned: two primary partitions, an extended partition with
// two logical ones, and free space at the end; test colours in the
// settings.  One line for the disk, its head, five blocks in the disk's
// order in the right colours up to the right edge, a click's selection
// strip, and the arrow keys.  The map as it showed is kept as a PNG in the
// test output folder.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaGraphDiskItem.h"
#include "browser/disk/FXZDaGraphPartitionItem.h"
#include "browser/disk/FXZDaGraphUnreachableItem.h"
#include "browser/disk/FXZDaGraphView.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/disk/disk_map_images.h"
#include "disk_model.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXZWindow.h"
#include "platform/support/gui_harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

using namespace disktest;

namespace {

// Colours the settings give the regions for these tests.
constexpr FX::FXColor testPrimary = FXRGB(200, 30, 30);
constexpr FX::FXColor testLogical = FXRGB(30, 30, 200);
constexpr FX::FXColor testUnallocated = FXRGB(30, 170, 30);
constexpr FX::FXColor testUnsupported = FXRGB(170, 110, 20);

// 64 MiB: two primaries, an extended partition filled by two logical
// ones, and free space behind it.
constexpr const char* layout =
    "start=2048, size=16384, type=83\n"
    "start=18432, size=16384, type=c\n"
    "start=34816, size=40960, type=5\n"
    "start=36864, size=8192, type=83\n"
    "start=47104, size=28672, type=7\n";

std::string scratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp ? tmp : "/tmp") + std::string("/disk_map_XXXXXX");
  return ::mkdtemp(base.data()) ? base : std::string();
}

// Keeps what the window shows as a PNG in the test output folder.
void keepScreenshot(FX::FXWindow* window, const std::string& name) {
  std::filesystem::create_directories(QV_TEST_OUTPUT_DIR);
  testgui::savePng(window, std::string(QV_TEST_OUTPUT_DIR) + "/" + name);
}

FXint channelDistance(FX::FXColor a, FX::FXColor b) {
  return std::max({std::abs(FXREDVAL(a) - FXREDVAL(b)), std::abs(FXGREENVAL(a) - FXGREENVAL(b)),
                   std::abs(FXBLUEVAL(a) - FXBLUEVAL(b))});
}

// The strongest channel: 0 red, 1 green, 2 blue.
int dominant(FX::FXColor c) {
  const int r = FXREDVAL(c), g = FXGREENVAL(c), b = FXBLUEVAL(c);
  return r >= g && r >= b ? 0 : (g >= b ? 1 : 2);
}

// Makes the drives of a map in the scratch folder; their FRIMLOK_DISKS list.
using DiskMaker = std::function<std::string(const std::string& folder)>;

std::string standardDisk(const std::string& folder) {
  const std::string image = folder + "/disk.img";
  sfdisk_make(image, 64, layout);
  return image;
}

// The map over the image in a window of its own.
struct MapOverImage {
  explicit MapOverImage(FXZApp* app, FXint width = 600, FXuint options = 0)
      : MapOverImage(app, standardDisk, width, options) {}
  // Over the drives `makeDisks` makes; `image` is their list.
  MapOverImage(FXZApp* app, const DiskMaker& makeDisks, FXint width = 600, FXuint options = 0)
      : folder(scratchFolder()) {
    pinLocale();
    image = makeDisks(folder);
    engine = std::make_unique<engine_over_images>(image);
    FX::FXSettings& settings = app->settings();
    settings.writeIntEntry("SETTINGS", "COLOR_PRIMARY", static_cast<FXint>(testPrimary));
    settings.writeIntEntry("SETTINGS", "COLOR_LOGICAL", static_cast<FXint>(testLogical));
    settings.writeIntEntry("SETTINGS", "COLOR_UNALLOC", static_cast<FXint>(testUnallocated));
    settings.writeIntEntry("SETTINGS", "COLOR_UNSUPPORTED", static_cast<FXint>(testUnsupported));
    browser = std::make_unique<FXZDaBrowser>(app, nullptr, 65);
    browser->setSelectionMode(FXZBrowser::SingleSelection);
    top = std::make_unique<FXZMainWindow>(app, "map", nullptr, nullptr, FX::DECOR_ALL, 0, 0, width, 160);
    const FXuint frameOptions = FXuint(FX::LAYOUT_FILL) | FXuint(FX::FRAME_NONE);
    auto* frame = new FXZVerticalFrame(top.get(), frameOptions, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    view = new FXZDaGraphView(frame, browser.get(), FXuint(FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y) | options);
    top->create();
    top->show(FX::PLACEMENT_DEFAULT);
    testgui::settle(app);
  }
  ~MapOverImage() {
    top.reset();
    browser.reset();
    engine.reset();
    std::filesystem::remove_all(folder);
  }

  FXZContainer* line(FXint i) const {
    const auto& lines = view->getRootContainer()->getChildren();
    return i < static_cast<FXint>(lines.size()) ? dynamic_cast<FXZContainer*>(lines[i]) : nullptr;
  }
  std::vector<FXZDaGraphPartitionItem*> blocks() const {
    std::vector<FXZDaGraphPartitionItem*> found;
    for (FXZBrowserViewItem* item : view->getItems())
      if (auto* block = dynamic_cast<FXZDaGraphPartitionItem*>(item)) found.push_back(block);
    return found;
  }
  static const FXZDaPartitionItem* region(FXZBrowserViewItem* block) {
    return dynamic_cast<const FXZDaPartitionItem*>(block->getItem());
  }
  FX::FXColor pixel(FXZTerminal* element, FXint x, FXint y) const {
    const FXZElementRect r = element->getWindowRect();
    return testgui::pixel(view, r.x + x, r.y + y);
  }
  bool click(FX::FXApp* app, FXZTerminal* element) {
    const FXZElementRect r = element->getWindowRect();
    return testgui::click(app, view, r.x + r.w / 2, r.y + r.h / 2);
  }
  // The first sector of the region the browser holds as current.
  FXuint currentFirstSector() const {
    const auto* current = dynamic_cast<const FXZDaPartitionItem*>(browser->getCurrentItem());
    return current ? current->getFirstSector() : 0;
  }

  std::string folder, image;
  std::unique_ptr<engine_over_images> engine;
  std::unique_ptr<FXZDaBrowser> browser;
  std::unique_ptr<FXZMainWindow> top;
  FXZDaGraphView* view = nullptr;
};

// The map as each screen shows it. A palette display shows the nearest
// colour it has: there a colour is checked by its strongest channel alone.
class DiskMap : public testgui::OnEachScreen {};

TEST_P(DiskMap, ShowsTheDiskAsOneLineOfBlocks) {
  GUI_APP(app, GetParam());
  const bool exactColours = GetParam() == testgui::Screen::Depth24;
  MapOverImage map(app);
  FXZDaGraphView* view = map.view;
  ASSERT_EQ(view->getRootContainer()->getChildCount(), 1) << "one line per disk";
  FXZContainer* line = map.line(0);
  ASSERT_NE(line, nullptr);
  const FXint fh = view->getFont()->getFontHeight();
  EXPECT_EQ(line->getHeight(), 2 * fh + 28);
  EXPECT_EQ(line->getX(), 0);
  EXPECT_EQ(line->getY(), 0);

  // The head: the disk's icon, number and size.
  ASSERT_GE(line->getChildCount(), 1);
  auto* head = dynamic_cast<FXZDaGraphDiskItem*>(line->getChildren()[0]);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->getIcon(), nullptr);
  EXPECT_EQ(head->getIcon()->getWidth(), 32);
  EXPECT_EQ(utf8(head->getNumberText()), "1");
  EXPECT_EQ(utf8(head->getSizeText()), "64 MB");
  EXPECT_EQ(head->getX(), 0);
  EXPECT_EQ(head->getWidth(), head->getDefaultWidth());
  const FXint iconX = head->getTextX(), iconY = head->getTextY() + (head->getRowHeight() - 32) / 2;
  // The icon's clear corner shows the head behind it, not a black box.
  EXPECT_EQ(map.pixel(head, iconX, iconY), map.pixel(head, iconX - 1, iconY));
  EXPECT_NE(map.pixel(head, iconX + 16, iconY + 16), map.pixel(head, iconX - 1, iconY + 16)) << "the icon is drawn";
  // The size below: dark glyphs on the head, not a dark box.
  const FX::FXString size = "64 MB";
  const FXint sizeW = view->getFont()->getTextWidth(size.text(), size.length());
  const FXint sizeY = head->getTextY() + head->getRowHeight() + 1;
  FXint dark = 0;
  for (FXint y = 0; y < fh; ++y)
    for (FXint x = 0; x < sizeW; ++x) {
      const FX::FXColor c = map.pixel(head, head->getTextX() + x, sizeY + y);
      if (FXREDVAL(c) + FXGREENVAL(c) + FXBLUEVAL(c) < 240) ++dark;
    }
  EXPECT_GT(dark, 0) << "the size is drawn";
  EXPECT_LT(dark * 2, sizeW * fh) << "the size's glyphs stand on the head's own colour";

  // Five blocks in the disk's order, as sfdisk made them; no block for the
  // extended partition or the tables.
  const std::vector<FXZDaGraphPartitionItem*> blocks = map.blocks();
  ASSERT_EQ(blocks.size(), 5u);
  const dump_table dump = sfdisk_dump(map.image);
  ASSERT_TRUE(dump.ok);
  const FXuint partitions[] = {1, 2, 5, 6};
  const FXint kinds[] = {FXZDaItem::KIND_PRIMARY, FXZDaItem::KIND_PRIMARY, FXZDaItem::KIND_LOGICAL,
                         FXZDaItem::KIND_LOGICAL, FXZDaItem::KIND_UNALLOCATED};
  const FX::FXColor colours[] = {testPrimary, testPrimary, testLogical, testLogical, testUnallocated};
  FXint x = head->getWidth();
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const FXZDaPartitionItem* region = MapOverImage::region(blocks[i]);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getKind(), kinds[i]);
    if (i < 4) {
      const dump_partition* p = nullptr;
      for (const dump_partition& d : dump.partitions)
        if (d.number == partitions[i]) p = &d;
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(region->getFirstSector(), p->start);
      EXPECT_EQ(region->getSectorCount(), p->size);
    } else {
      const std::vector<free_area> free = sfdisk_free_areas(map.image);
      ASSERT_FALSE(free.empty());
      EXPECT_GE(region->getFirstSector(), free.back().start);
      EXPECT_LE(region->getFirstSector() + uint64_t(region->getSectorCount()) - 1, free.back().end);
    }
    EXPECT_EQ(blocks[i]->getX(), x) << "blocks side by side";
    EXPECT_EQ(blocks[i]->getHeight(), line->getHeight());
    x += blocks[i]->getWidth();
    // The colour band, near its lower edge where the gloss is faint.
    const FX::FXColor band = map.pixel(blocks[i], blocks[i]->getWidth() / 2, 14);
    if (exactColours)
      EXPECT_LE(channelDistance(band, colours[i]), 24) << std::hex << band;
    else
      EXPECT_EQ(dominant(band), dominant(colours[i])) << std::hex << band;
  }
  // The last block reaches the right edge of the map.
  EXPECT_EQ(x, view->getWidth());
  EXPECT_EQ(line->getWidth(), view->getWidth());
  EXPECT_NE(map.pixel(blocks.back(), blocks.back()->getWidth() - 2, line->getHeight() / 2), view->getBackColor());
  keepScreenshot(map.top.get(), std::string("disk_map_") + testgui::depthBits(GetParam()) + ".png");
}

TEST(DiskMap, AClickDrawsTheSelectionStripUnderTheBlock) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app);
  const auto blocks = map.blocks();
  ASSERT_EQ(blocks.size(), 5u);
  FXZDaGraphPartitionItem* logical = blocks[2];
  const FXint stripY = logical->getHeight() - 3;
  const FX::FXColor before = map.pixel(logical, logical->getWidth() / 2, stripY);
  if (!map.click(app, logical)) GUI_SKIP_OR_FAIL("no test extension on the server");
  testgui::settle(app);
  EXPECT_EQ(map.currentFirstSector(), 36864u);
  EXPECT_TRUE(map.browser->isSelected(logical->getItem()));
  const FX::FXColor strip = map.pixel(logical, logical->getWidth() / 2, stripY);
  EXPECT_NE(strip, before);
  EXPECT_LE(channelDistance(strip, FXRGB(60, 118, 210)), 8) << std::hex << strip;
  // Only under the chosen block.
  EXPECT_EQ(map.pixel(blocks[1], blocks[1]->getWidth() / 2, stripY), before);
  keepScreenshot(map.top.get(), "disk_map_chosen_24.png");
}

TEST(DiskMap, AChosenDiskShowsItsHeadChosenAndAMarkedBlockItsMark) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app);
  FXZTerminal* head = map.line(0)->getChildren()[0];
  const FXint midX = head->getWidth() / 2, midY = head->getHeight() / 2;
  const FX::FXColor plain = map.pixel(head, midX, midY);
  if (!map.click(app, head)) GUI_SKIP_OR_FAIL("no test extension on the server");
  testgui::settle(app);
  ASSERT_NE(map.browser->getCurrentItem(), nullptr);
  EXPECT_EQ(map.browser->getCurrentItem()->getKind(), FXZDaItem::KIND_DISK);
  // The head is drawn again in its chosen frame, bluer than before.
  const FX::FXColor chosen = map.pixel(head, midX, midY);
  EXPECT_NE(chosen, plain);
  EXPECT_GT(FXBLUEVAL(chosen) - FXREDVAL(chosen), FXBLUEVAL(plain) - FXREDVAL(plain));

  // Marking: the boxed check mark in the block's upper right corner.
  const auto blocks = map.blocks();
  map.browser->setSelectionMode(FXZBrowser::SingleSelection | FXZBrowser::SELECT_MARKING);
  FX::FXImage* mark = map.view->getMarkImage();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->getWidth(), fxDiskMapImageSpec(DISK_MAP_MARK_B).width);
  const FXint markX = blocks[0]->getWidth() - mark->getWidth() - 2, markY = 2 + mark->getHeight() / 2;
  const FX::FXColor unmarked = map.pixel(blocks[0], markX, markY);
  ASSERT_TRUE(map.browser->toggleMark(blocks[0]->getItem(), 0, true));
  testgui::settle(app);
  EXPECT_TRUE(map.browser->isMarked(blocks[0]->getItem()));
  EXPECT_NE(map.pixel(blocks[0], markX, markY), unmarked);
}

TEST(DiskMap, ArrowsMoveToTheNearestEnabledBlock) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app);
  const auto blocks = map.blocks();
  ASSERT_EQ(blocks.size(), 5u);
  if (!map.click(app, blocks[2])) GUI_SKIP_OR_FAIL("no test extension on the server");
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, static_cast<Window>(map.top->id()), RevertToParent, CurrentTime);
  testgui::settle(app);
  ASSERT_EQ(map.currentFirstSector(), 36864u);

  auto press = [&](unsigned int key) {
    const bool pressed = testgui::pressKey(app, key);
    testgui::settle(app);
    return pressed;
  };
  if (!press(FX::KEY_Right)) GUI_SKIP_OR_FAIL("no test input extension");
  EXPECT_EQ(map.currentFirstSector(), 47104u) << "the second logical partition";
  EXPECT_EQ(map.view->getFocusedItem(), blocks[3]);
  press(FX::KEY_Left);
  press(FX::KEY_Left);
  EXPECT_EQ(map.currentFirstSector(), 18432u) << "the second primary partition";

  // A disabled block is passed over: from the second primary partition the
  // next enabled one to the right is the second logical partition.
  map.browser->addToList(FXZBrowser::LIST_DISABLED, blocks[2]->getItem(), false);
  press(FX::KEY_Right);
  EXPECT_EQ(map.currentFirstSector(), 47104u);
  // Nothing enabled further on: the choice stays.
  map.browser->addToList(FXZBrowser::LIST_DISABLED, blocks[4]->getItem(), false);
  press(FX::KEY_Right);
  EXPECT_EQ(map.currentFirstSector(), 47104u);
  // Up and down find nothing on a map of one line.
  press(FX::KEY_Up);
  press(FX::KEY_Down);
  EXPECT_EQ(map.currentFirstSector(), 47104u);
}

TEST(DiskMap, ANarrowMapScrollsItsLine) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app, 120);
  FXZDaGraphView* view = map.view;
  const FXint defaultWidth = view->getDefaultWidth();
  ASSERT_GT(defaultWidth, view->getWidth());
  EXPECT_EQ(view->getContentWidth(), defaultWidth);
  EXPECT_EQ(map.line(0)->getWidth(), defaultWidth);
  EXPECT_TRUE(view->horizontalScrollBar()->shown());
  // Every block keeps its minimum.
  for (FXZDaGraphPartitionItem* block : map.blocks()) EXPECT_EQ(block->getWidth(), 24);
}

TEST(DiskMap, ADisplayOnlyMapScrollsWithTheArrows) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app, 120, BROWSERVIEW_DISPLAYONLY);
  FXZDaGraphView* view = map.view;
  ASSERT_GT(view->getDefaultWidth(), view->getWidth());
  if (!testgui::click(app, view, 10, 10)) GUI_SKIP_OR_FAIL("no test extension on the server");
  Display* d = static_cast<Display*>(app->getDisplay());
  XSetInputFocus(d, static_cast<Window>(map.top->id()), RevertToParent, CurrentTime);
  testgui::settle(app);
  EXPECT_EQ(map.browser->getCurrentItem(), nullptr) << "a display-only map chooses nothing";
  if (!testgui::pressKey(app, FX::KEY_Right)) GUI_SKIP_OR_FAIL("no test input extension");
  testgui::settle(app);
  EXPECT_LT(view->getXPosition(), 0);
  EXPECT_EQ(map.browser->getCurrentItem(), nullptr);
  testgui::pressKey(app, FX::KEY_Left);
  testgui::settle(app);
  EXPECT_EQ(view->getXPosition(), 0);
}

TEST(DiskMap, ADisplayChangeRendersTheBlocksAgain) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app);
  const auto blocks = map.blocks();
  ASSERT_FALSE(blocks.empty());
  ASSERT_NE(blocks[0]->getRenderedImage(), nullptr);
  map.view->handle(app, FXSEL(SEL_DISPLAYCHANGED, 0), reinterpret_cast<void*>(static_cast<FXival>(24)));
  EXPECT_EQ(blocks[0]->getRenderedImage(), nullptr);
  map.view->update();
  testgui::settle(app);
  EXPECT_NE(blocks[0]->getRenderedImage(), nullptr);
}

// Images smaller than one cylinder of 255 heads and 63 sectors (16065
// sectors), the unit the engine keeps free space in: a floppy as mkfs.fat
// makes it, and an empty 7 MiB image.
std::string disksSmallerThanACylinder(const std::string& folder) {
  const std::string floppy = folder + "/floppy.img", small = folder + "/small.img";
  EXPECT_EQ(run_tool({"mkfs.fat", "-C", floppy, "1440"}).exit_code, 0);
  EXPECT_EQ(run_tool({"truncate", "-s", "7M", small}).exit_code, 0);
  return floppy + ":" + small;
}

TEST(DiskMap, ADiskWithoutRegionsHasItsLineWhoseHeadChoosesTheDisk) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app, disksSmallerThanACylinder);
  ASSERT_EQ(map.view->getRootContainer()->getChildCount(), 2) << "a line for each disk";
  const std::string files[] = {map.folder + "/floppy.img", map.folder + "/small.img"};
  const char* sizes[] = {"1.406 MB", "7 MB"};
  for (FXint i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    FXZContainer* line = map.line(i);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->getChildCount(), 1) << "the head, and no region to follow it";
    auto* head = dynamic_cast<FXZDaGraphDiskItem*>(line->getChildren()[0]);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(utf8(head->getNumberText()), std::to_string(i + 1));
    EXPECT_EQ(utf8(head->getSizeText()), sizes[i]);
    EXPECT_EQ(head->getWidth(), head->getDefaultWidth());
    EXPECT_EQ(line->getY(), i * map.view->getLineHeight());
    const auto* disk = dynamic_cast<const FXZDaDiskItem*>(head->getItem());
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->getSectorCount(), std::filesystem::file_size(files[i]) / 512);
  }
  EXPECT_TRUE(map.blocks().empty());

  FXZTerminal* second = map.line(1)->getChildren()[0];
  if (!map.click(app, second)) GUI_SKIP_OR_FAIL("no test extension on the server");
  testgui::settle(app);
  const auto* current = dynamic_cast<const FXZDaItem*>(map.browser->getCurrentItem());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->getKind(), FXZDaItem::KIND_DISK);
  EXPECT_EQ(current->getDiskId(),
            static_cast<const FXZDaItem*>(static_cast<FXZBrowserViewItem*>(second)->getItem())->getDiskId());
  EXPECT_TRUE(map.browser->isSelected(map.browser->getCurrentItem()));
  keepScreenshot(map.top.get(), "disk_map_small_disks_24.png");
}

// 8 TiB, sparse, holding one 2 TiB partition that ends on the last sector
// the engine numbers (4294967295).
constexpr uint64_t bigDiskSectors = uint64_t(8) << 31;
std::string diskPastTheEngineSectors(const std::string& folder) {
  const std::string image = folder + "/big.img";
  sfdisk_make(image, static_cast<uint32_t>(bigDiskSectors / 2048), "start=2048, size=4294965248, type=83\n");
  return image;
}

TEST_P(DiskMap, ADiskPastTheEngineSectorsShowsItsWholeSizeAndThePartNotReachable) {
  GUI_APP(app, GetParam());
  const bool exactColours = GetParam() == testgui::Screen::Depth24;
  MapOverImage map(app, diskPastTheEngineSectors);
  ASSERT_EQ(map.view->getRootContainer()->getChildCount(), 1);
  FXZContainer* line = map.line(0);
  auto* head = dynamic_cast<FXZDaGraphDiskItem*>(line->getChildren()[0]);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(utf8(head->getSizeText()), "8 TB") << "the disk's whole size";
  const auto* disk = dynamic_cast<const FXZDaDiskItem*>(head->getItem());
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->getDeviceSectorCount(), std::filesystem::file_size(map.image) / 512);
  EXPECT_EQ(disk->getSectorCount(), uint64_t(1) << 32);

  // The partition as sfdisk made it, then the rest of the disk.
  const std::vector<FXZDaGraphPartitionItem*> blocks = map.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  const dump_table dump = sfdisk_dump(map.image);
  ASSERT_TRUE(dump.ok);
  ASSERT_EQ(dump.partitions.size(), 1u);
  const FXZDaPartitionItem* partition = MapOverImage::region(blocks[0]);
  ASSERT_NE(partition, nullptr);
  EXPECT_EQ(partition->getFirstSector(), dump.partitions[0].start);
  EXPECT_EQ(partition->getSectorCount(), dump.partitions[0].size);
  auto* past = dynamic_cast<FXZDaGraphUnreachableItem*>(blocks[1]);
  ASSERT_NE(past, nullptr) << "the sectors past 4294967295";
  EXPECT_EQ(past->getItem(), nullptr);
  EXPECT_EQ(past->getSectors(), bigDiskSectors - (uint64_t(1) << 32));
  // Its share of the line: three quarters of the disk against a quarter.
  EXPECT_GT(past->getWidth(), 2 * blocks[0]->getWidth());
  EXPECT_EQ(past->getX() + past->getWidth(), map.view->getWidth());
  FXZDaGraphView* view = map.view;
  const FXint limit = past->getWidth() - 16;
  FX::FXFont* fonts[] = {view->getFont()};
  const FXZFontMeasurer measurer(&fonts[0]);
  FXString line1, line2;
  past->getLines(measurer, limit, line1, line2);
  EXPECT_EQ(utf8(line1), "Not reachable");
  EXPECT_EQ(utf8(line2), "6 TB");

  // Drawn as a block that is not enabled (its band paled, its background
  // the disabled frame's) in the colour of what cannot be used.
  EXPECT_FALSE(view->isItemEnabled(past));
  const FX::FXColor band = map.pixel(past, past->getWidth() / 2, 14);
  EXPECT_EQ(dominant(band), dominant(testUnsupported)) << std::hex << band;
  if (exactColours) {
    const FXint bottom = line->getHeight() - 4;
    EXPECT_NE(map.pixel(past, 3, bottom), map.pixel(blocks[0], 3, bottom)) << "the disabled frame";
  }
  keepScreenshot(map.top.get(), std::string("disk_map_past_sectors_") + testgui::depthBits(GetParam()) + ".png");

  // It cannot be chosen: a click there chooses nothing, and the arrows
  // pass it by.
  if (!map.click(app, past)) GUI_SKIP_OR_FAIL("no test extension on the server");
  testgui::settle(app);
  EXPECT_EQ(map.browser->getCurrentItem(), nullptr);
  EXPECT_EQ(view->findEnabledNeighbour(blocks[0], FXZTerminal::DIRECTION_RIGHT), nullptr);
}

// The standard layout on an image whose sector 0 cannot be read.
std::string diskWithAnUnreadableMbr(const std::string& folder) { return standardDisk(folder) + "?bad=0"; }

TEST(DiskMap, AnUnreadablePartitionTableIsShownAsSuchAndNotAsFreeSpace) {
  GUI_APP(app, testgui::Screen::Depth24);
  MapOverImage map(app, diskWithAnUnreadableMbr);
  const std::vector<FXZDaGraphPartitionItem*> blocks = map.blocks();
  ASSERT_EQ(blocks.size(), 1u);
  const FXZDaPartitionItem* region = MapOverImage::region(blocks[0]);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->getKind(), FXZDaItem::KIND_UNSUPPORTED) << "nothing says the space is free";
  EXPECT_TRUE(region->hasFlag(FXZDaItem::FLAG_TABLE_UNREADABLE));
  // Every sector after the MBR.
  const std::string path = map.image.substr(0, map.image.find('?'));
  EXPECT_EQ(region->getFirstSector(), 1u);
  EXPECT_EQ(uint64_t(region->getFirstSector()) + region->getSectorCount(), std::filesystem::file_size(path) / 512);
  FXString text;
  ASSERT_TRUE(region->getColumnText(0, &text));
  EXPECT_EQ(utf8(text), "Unreadable partition table");
  map.browser->getItemText(text, blocks[0]->getItem());
  EXPECT_EQ(utf8(text), "Unreadable partition table");
  map.browser->getItemDescription(text, blocks[0]->getItem());
  EXPECT_EQ(utf8(text), "Unreadable partition table");

  const FX::FXColor band = map.pixel(blocks[0], blocks[0]->getWidth() / 2, 14);
  EXPECT_LE(channelDistance(band, testUnsupported), 24) << std::hex << band;
  // The error mark at the band's left end.
  const FX::FXColor mark = map.pixel(blocks[0], 5, 8);
  EXPECT_EQ(dominant(mark), 0) << std::hex << mark;
  EXPECT_GT(FXREDVAL(mark) - FXGREENVAL(mark), 100) << std::hex << mark;
  keepScreenshot(map.top.get(), "disk_map_unreadable_table_24.png");
}

// The EBRs of the image's chain in the order the chain links them, read
// from the image as the sectors hold them.
std::vector<uint32_t> chainTables(const std::string& image) {
  std::ifstream file(image, std::ios::binary);
  auto tableAt = [&file](uint64_t sector) {
    uint8_t bytes[table_sector_size] = {};
    file.seekg(std::streamoff(sector * table_sector_size));
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return load_table_sector(bytes);
  };
  // The start its extended entry gives, 0 without one.
  auto linkOf = [](const table_sector& table) -> uint32_t {
    for (const partition_entry& e : table.entries)
      if (is_extended_type(e.type)) return e.relative_start();
    return 0;
  };
  std::vector<uint32_t> chain;
  const uint32_t base = linkOf(tableAt(0));
  for (uint32_t at = base; at != 0 && chain.size() < 16;) {
    chain.push_back(at);
    const uint32_t link = linkOf(tableAt(at));
    at = link ? base + link : 0;
  }
  return chain;
}

// 128 MiB: a primary partition, an extended partition with two logical
// ones far apart (the second, NTFS, near its end), and a primary partition
// past it; the second EBR stands 2048 sectors before its partition.
constexpr const char* farLogicalLayout =
    "start=2048, size=2048, type=83\n"
    "start=4096, size=100000, type=5\n"
    "start=6144, size=30000, type=83\n"
    "start=97063, size=7033, type=7\n"
    "start=106496, size=20000, type=83\n";

// A layout with one table of its chain unreadable.
struct ChainCase {
  uint32_t sizeMib;
  const char* script;
  size_t unreadable;  // 0 the first table of the chain, 1 the second
  std::string picture;
};

// The partitions before the unreadable table and those past the extended
// partition stay as they are; the rest of the extended partition, from the
// sector after the table to its last one, is one unreadable table with its
// error mark, never free space over the logical partitions behind it; the
// free space the chain's readable part leaves and the free space past the
// extended partition stay free.  No sector is in two regions, and every
// sector after the unreadable table to the extended partition's end is in
// one.
void showsTheChainBehindAnUnreadableTable(FXZApp* app, const ChainCase& c, bool exactColours) {
  std::string intact;
  uint32_t table = 0;
  MapOverImage map(app, [&](const std::string& folder) {
    intact = folder + "/disk.img";
    sfdisk_make(intact, c.sizeMib, c.script);
    const std::vector<uint32_t> chain = chainTables(intact);
    if (chain.size() > c.unreadable) table = chain[c.unreadable];
    return intact + "?bad=" + std::to_string(table);
  });
  ASSERT_NE(table, 0u) << "sfdisk made the chain";
  const dump_table dump = sfdisk_dump(intact);
  ASSERT_TRUE(dump.ok);
  const auto extended = std::find_if(dump.partitions.begin(), dump.partitions.end(),
                                     [](const dump_partition& p) { return p.type == 0x05; });
  ASSERT_NE(extended, dump.partitions.end());
  const uint64_t extendedLast = extended->start + extended->size - 1;
  std::vector<dump_partition> shown, behind;
  for (const dump_partition& p : dump.partitions) {
    if (p.type == 0x05) continue;
    (p.start > table && p.start <= extendedLast ? behind : shown).push_back(p);
  }
  std::sort(shown.begin(), shown.end(),
            [](const dump_partition& a, const dump_partition& b) { return a.start < b.start; });
  ASSERT_FALSE(behind.empty());

  const std::vector<FXZDaGraphPartitionItem*> blocks = map.blocks();
  std::vector<const FXZDaPartitionItem*> regions;
  for (FXZDaGraphPartitionItem* block : blocks) {
    regions.push_back(MapOverImage::region(block));
    ASSERT_NE(regions.back(), nullptr);
  }
  auto lastOf = [](const FXZDaPartitionItem* r) { return uint64_t(r->getFirstSector()) + r->getSectorCount() - 1; };
  for (size_t i = 1; i < regions.size(); ++i)
    EXPECT_GT(regions[i]->getFirstSector(), lastOf(regions[i - 1])) << "regions " << i - 1 << " and " << i;

  std::vector<dump_partition> partitions;
  FXZDaGraphPartitionItem* unknownBlock = nullptr;
  for (size_t i = 0; i < regions.size(); ++i) {
    const FXZDaPartitionItem* r = regions[i];
    if (FXZDaItem::isPartitionKind(r->getKind()))
      partitions.push_back(dump_partition{0, r->getFirstSector(), r->getSectorCount(), 0, false});
    if (!r->hasFlag(FXZDaItem::FLAG_TABLE_UNREADABLE)) continue;
    EXPECT_EQ(unknownBlock, nullptr) << "one unreadable region";
    unknownBlock = blocks[i];
  }
  ASSERT_EQ(partitions.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(partitions[i].start, shown[i].start);
    EXPECT_EQ(partitions[i].size, shown[i].size);
  }
  ASSERT_NE(unknownBlock, nullptr);
  const FXZDaPartitionItem* unknown = MapOverImage::region(unknownBlock);
  EXPECT_EQ(unknown->getKind(), FXZDaItem::KIND_UNSUPPORTED);
  FXString text;
  ASSERT_TRUE(unknown->getColumnText(0, &text));
  EXPECT_EQ(utf8(text), "Unreadable partition table");
  map.browser->getItemText(text, unknownBlock->getItem());
  EXPECT_EQ(utf8(text), "Unreadable partition table");
  EXPECT_EQ(unknown->getFirstSector(), table + 1) << "from the sector after the table";
  EXPECT_EQ(lastOf(unknown), extendedLast);
  for (const dump_partition& p : behind) {
    EXPECT_GE(p.start, unknown->getFirstSector());
    EXPECT_LE(p.start + p.size - 1, extendedLast);
  }

  // Free space holds no sector of a partition sfdisk lists, nor of the
  // space behind the table; past the extended partition it is what sfdisk
  // finds free on the intact image.
  for (const FXZDaPartitionItem* r : regions) {
    if (r->getKind() != FXZDaItem::KIND_UNALLOCATED) continue;
    EXPECT_FALSE(r->hasFlag(FXZDaItem::FLAG_TABLE_UNREADABLE));
    EXPECT_TRUE(lastOf(r) < table || r->getFirstSector() > extendedLast) << r->getFirstSector();
    for (const dump_partition& p : dump.partitions) {
      if (p.type == 0x05) continue;
      EXPECT_TRUE(lastOf(r) < p.start || r->getFirstSector() >= p.start + p.size) << p.start;
    }
  }
  const FXZDaPartitionItem* past = regions.back();
  EXPECT_EQ(past->getKind(), FXZDaItem::KIND_UNALLOCATED);
  EXPECT_GT(past->getFirstSector(), extendedLast);
  const std::vector<free_area> free = sfdisk_free_areas(intact);
  ASSERT_FALSE(free.empty());
  EXPECT_LT(free.back().start, lastOf(past));
  EXPECT_LE(lastOf(past), free.back().end);

  // Drawn as the unreadable MBR is: the colour of what cannot be used, the
  // error mark at the band's left end.
  const FX::FXColor band = map.pixel(unknownBlock, unknownBlock->getWidth() / 2, 14);
  if (exactColours)
    EXPECT_LE(channelDistance(band, testUnsupported), 24) << std::hex << band;
  else
    EXPECT_EQ(dominant(band), dominant(testUnsupported)) << std::hex << band;
  const FX::FXColor mark = map.pixel(unknownBlock, 5, 8);
  EXPECT_EQ(dominant(mark), 0) << std::hex << mark;
  EXPECT_GT(FXREDVAL(mark) - FXGREENVAL(mark), 100) << std::hex << mark;
  keepScreenshot(map.top.get(), c.picture);
}

TEST_P(DiskMap, TheChainBehindAnUnreadableTableIsNoFreeSpace) {
  GUI_APP(app, GetParam());
  const std::string depth = testgui::depthBits(GetParam());
  for (const ChainCase& c : {ChainCase{64, layout, 0, "disk_map_unreadable_first_ebr_" + depth + ".png"},
                             ChainCase{64, layout, 1, "disk_map_unreadable_ebr_" + depth + ".png"},
                             ChainCase{128, farLogicalLayout, 1, "disk_map_unreadable_far_ebr_" + depth + ".png"}}) {
    SCOPED_TRACE(c.picture);
    showsTheChainBehindAnUnreadableTable(app, c, GetParam() == testgui::Screen::Depth24);
  }
}

GUI_ON_EACH_SCREEN(DiskMap);

}  // namespace
