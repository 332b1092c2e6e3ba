/*
 * Shows the disk map: one line per disk, keyed by disk id. Each line holds a head block and region
 * blocks, plus a trailing unreachable block for disks that report unreachable sectors.
 * getGroupKey() and showsItem() decide which document items appear and which line they join;
 * createLine() and createItem() build the lines and blocks; the lines are laid out as rows of
 * equal height that are as wide as the widest line. The skin images are shared by all maps in the
 * process and counted through acquireSkin() in create() and releaseSkin() in destroy() or the
 * destructor. Arrow keys move the focus and selection between enabled blocks, or scroll by pages
 * when the view is display-only.
 */
#include "browser/disk/FXZDaGraphView.h"

#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaGraphDiskItem.h"
#include "browser/disk/FXZDaGraphPartitionItem.h"
#include "browser/disk/FXZDaGraphUnreachableItem.h"
#include "browser/disk/FXZDaGraphViewLine.h"
#include "browser/disk/FXZDaItem.h"
#include "platform/app/FXZarvoldApp.h"
#include "platform/look/FXZApp.h"

#include <algorithm>
#include <memory>

#include <fxkeys.h>

FXDEFMAP(FXZDaGraphView) FXZDaGraphViewMap[] = {
    FXMAPFUNC(FX::SEL_MOTION, 0, FXZDaGraphView::onMotion),
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, FXZDaGraphView::onKeyPress),
    FXMAPFUNC(FX::SEL_KEYRELEASE, 0, FXZDaGraphView::onKeyRelease),
};

FXIMPLEMENT(FXZDaGraphView, FXZBrowserView, FXZDaGraphViewMap, ARRAYNUMBER(FXZDaGraphViewMap))

FXZDaGraphItemFactory::~FXZDaGraphItemFactory() = default;

namespace {

// A line is two text lines high and this much more.
constexpr FXint lineExtra = 28;
// The horizontal scroll bar moves by the narrowest block.
constexpr FXint horizontalLine = 24;

// Returns null for items that are not disk-map items, and callers treat null as "not a disk or
// region".
FXZDaItem* daItem(FXZBrowserItem* item) { return dynamic_cast<FXZDaItem*>(item); }

// The colour the document gives the item's block (null: a block of no item).
FX::FXColor blockColor(FXZBrowser* doc, FXZBrowserItem* item) {
  // Outside an FXZDaBrowser document, every block takes the colour for unsupported regions.
  auto* browser = dynamic_cast<FXZDaBrowser*>(doc);
  return browser ? browser->getItemColor(item) : FXZDaBrowser::regionColor(FXZDaBrowser::COLOR_UNSUPPORTED);
}

}  // namespace

// These are shared by every map in the process: skin holds the images, skinUsers counts the maps
// holding a share, and skinOwner is the look application that made them.
FX::FXImage* FXZDaGraphView::skin[DISK_MAP_IMAGE_COUNT] = {};
FXint FXZDaGraphView::skinUsers = 0;
FXZApp* FXZDaGraphView::skinOwner = nullptr;

FXZDaGraphView::FXZDaGraphView() = default;

FXZDaGraphView::FXZDaGraphView(FX::FXComposite* parent, FXZBrowser* doc, FXuint opts, FXint, FXint, FXint, FXint)
    : FXZBrowserView(parent, doc, opts) {
  font = getApp()->getNormalFont();
  enable();
  setBackColor(getApp()->getBaseColor());
}

FXZDaGraphView::~FXZDaGraphView() {
  // The toolkit deletes a created window without calling destroy().
  clear();
  // Releases this map's share when destroy() did not; holdsSkin keeps a share from being counted
  // down twice.
  releaseSkin();
}

FX::FXFont* FXZDaGraphView::getFont() const { return font; }

FXint FXZDaGraphView::getLineHeight() const {
  // Before the font is created a line is only lineExtra high; with a 13-pixel font it is 2 * 13 +
  // 28 = 54.
  const FXint fh = font && font->id() ? font->getFontHeight() : 0;
  return 2 * fh + lineExtra;
}

FX::FXImage* FXZDaGraphView::skinImage(FXint which) {
  // An index outside the image table gives null, the same as an image that failed to load.
  return which >= 0 && which < DISK_MAP_IMAGE_COUNT ? skin[which] : nullptr;
}

// ---------------------------------------------------------------------------
// Skin images

void FXZDaGraphView::acquireSkin() {
  // A map holds at most one share of the skin.
  if (holdsSkin) return;
  FXZApp* look = FXZApp::of(getApp());
  // The skin is made by the system's look application.
  if (!look || (skinUsers > 0 && skinOwner != look)) return;
  // A map whose look application differs from the owner's takes no share, so its release does not
  // count down.
  holdsSkin = true;
  // Only the first user loads the images; later users just raise the count.
  if (skinUsers++ > 0) return;
  skinOwner = look;
  // When the look application is not an FXZarvoldApp, every image comes from createImage().
  auto* system = dynamic_cast<FXZarvoldApp*>(look);
  for (FXint i = 0; i < DISK_MAP_IMAGE_COUNT; ++i) {
    const std::vector<FXuchar>& png = fxDiskMapImagePng(i);
    const FXuint options = fxDiskMapImageSpec(i).options;
    FX::FXImage* image = nullptr;
    // The selection strip belongs to the maps; the rest to the application's
    // image cache.
    if (i == DISK_MAP_SELECTION_STRIP || !system)
      image = look->createImage(png.data(), options, false);
    else
      image = system->getImage(png.data(), options, false);
    if (image && !image->id()) image->create();
    skin[i] = image;
  }
}

void FXZDaGraphView::releaseSkin() {
  if (!holdsSkin) return;
  holdsSkin = false;
  if (--skinUsers > 0) return;
  for (FXint i = 0; i < DISK_MAP_IMAGE_COUNT; ++i) {
    FX::FXImage* image = skin[i];
    skin[i] = nullptr;
    if (!image) continue;
    // The selection strip was made here and is deleted here; the other images go back to the
    // owner's releaseImage().
    if (i == DISK_MAP_SELECTION_STRIP) {
      delete image;
      continue;
    }
    if (skinOwner) skinOwner->releaseImage(image);
  }
  skinOwner = nullptr;
}

void FXZDaGraphView::create() {
  if (font) font->create();
  acquireSkin();
  // The option picks mark A or mark B once; markImage only points into the shared skin table and
  // does not own the image.
  if (!markImage) markImage = skinImage((options & DAGRAPHVIEW_MARK_A) ? DISK_MAP_MARK_A : DISK_MAP_MARK_B);
  FXZBrowserView::create();
}

void FXZDaGraphView::destroy() {
  FXZBrowserView::destroy();
  // Each block's cached image is dropped so that paint() renders it again after a later create();
  // markImage is cleared because the release may free the skin it points into.
  for (FXZDaGraphItem* block : blocks()) block->refreshLook();
  markImage = nullptr;
  releaseSkin();
}

// ---------------------------------------------------------------------------
// Blocks and lines

std::vector<FXZDaGraphItem*> FXZDaGraphView::blocks() const {
  // Looks only two levels down: the lines under root, then the blocks under each line.
  std::vector<FXZDaGraphItem*> found;
  for (FXZTerminal* line : root.getChildren())
    if (auto* group = dynamic_cast<FXZContainer*>(line))
      for (FXZTerminal* child : group->getChildren())
        if (auto* block = dynamic_cast<FXZDaGraphItem*>(child)) found.push_back(block);
  return found;
}

FXint FXZDaGraphView::lineCount() const { return root.getChildCount(); }

FXbool FXZDaGraphView::rebuildsDeep() { return true; }

FXint FXZDaGraphView::getGroupKey(FXZBrowserItem* item) {
  const FXZDaItem* da = daItem(item);
  if (!da) return 0;
  const FXint kind = da->getKind();
  // Disks and regions are grouped by disk id, so a disk's head and its regions share a line; any
  // other item gets key 0.
  return kind == FXZDaItem::KIND_DISK || FXZDaItem::isRegionKind(kind) ? static_cast<FXint>(da->getDiskId()) : 0;
}

// Only regions are shown through the base class; heads are made by createLine().
FXbool FXZDaGraphView::showsItem(FXZBrowserItem* item) { return item && FXZDaItem::isRegionKind(item->getKind()); }

FXbool FXZDaGraphView::isItemEnabled(FXZBrowserViewItem* item) {
  // A block with no document item, such as the unreachable block, is never enabled, so navigation
  // and isAloneOnItsLine() skip it.
  if (item && !item->getItem()) return false;
  return FXZBrowserView::isItemEnabled(item);
}

FXZBrowserViewGroup* FXZDaGraphView::createGroup(FXint key, FXZBrowserItem* item) {
  const FXZDaItem* da = daItem(item);
  // The line is made for the region's parent, which supplies the head.
  return createLine(key, da ? da->getParent() : nullptr);
}

FXZBrowserViewGroup* FXZDaGraphView::createLine(FXint key, const FXZDaItem* diskItem) {
  auto* line = new FXZDaGraphViewLine(this, key);
  if (diskItem) {
    // The head is built from a clone with its details loaded, and the clone is deleted when
    // createLine() returns.
    const std::unique_ptr<FXZDaItem> disk(static_cast<FXZDaItem*>(diskItem->clone()));
    disk->loadDetails();
    createItem(document, line, disk.get());
  }
  // The line is created at once only when the view's window already exists.
  if (getApp()->isInitialized() && id()) line->create();
  return line;
}

FXZBrowserViewGroup* FXZDaGraphView::findLine(FXint key) const {
  for (FXZTerminal* element : root.getChildren())
    if (auto* line = dynamic_cast<FXZBrowserViewGroup*>(element); line && line->getKey() == key) return line;
  return nullptr;
}

FXZBrowserViewItem* FXZDaGraphView::createEmptyItem(FXZBrowserItem* item) {
  const FXZDaItem* disk = daItem(item);
  if (!disk || disk->getKind() != FXZDaItem::KIND_DISK) return nullptr;
  const FXint key = getGroupKey(item);
  // A disk that already has a line gets no new head, so a repeated call returns null.
  if (findLine(key)) return nullptr;
  FXZBrowserViewGroup* line = createLine(key, disk);
  recalc();
  const std::vector<FXZTerminal*>& children = line->getChildren();
  // The head is the line's first child.
  return children.empty() ? nullptr : dynamic_cast<FXZBrowserViewItem*>(children.front());
}

void FXZDaGraphView::addChildren(FXZBrowserItem* item, FXbool recurse) {
  FXZBrowserView::addChildren(item, recurse);
  const FXZDaItem* da = daItem(item);
  if (!da || da->getKind() != FXZDaItem::KIND_DISK) return;
  FXZBrowserViewGroup* line = findLine(getGroupKey(item));
  if (!line || line->getChildren().empty()) return;
  const auto* head = dynamic_cast<FXZBrowserViewItem*>(line->getChildren().front());
  const auto* disk = head ? dynamic_cast<const FXZDaDiskItem*>(head->getItem()) : nullptr;
  // The extra block is added only for disks with unreachable sectors, and only after the base
  // class has added the region blocks.
  if (!disk || disk->getUnreachableSectors() == 0) return;
  auto* block = new FXZDaGraphUnreachableItem(line, disk->getUnreachableSectors(), disk->getSectorSize());
  block->setColor(blockColor(document, nullptr));
  if (id()) block->create();
  recalc();
}

FXZBrowserViewItem* FXZDaGraphView::createViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item) {
  return createItem(document, group, item);
}

FXZBrowserViewItem* FXZDaGraphView::createItem(FXZBrowser* doc, FXZBrowserViewGroup* line, FXZBrowserItem* item) {
  if (!item || !line) return nullptr;
  const bool region = FXZDaItem::isRegionKind(item->getKind());
  // Region kinds get a region block; any other kind gets a head block.
  FXZDaGraphItem* block = region ? static_cast<FXZDaGraphItem*>(new FXZDaGraphPartitionItem(line, item))
                                 : static_cast<FXZDaGraphItem*>(new FXZDaGraphDiskItem(line, item));
  FXZDaItem* model = daItem(block->getItem());
  if (model) model->loadDetails();
  if (doc)
    block->setIcon(doc->getItemIcon(block->getItem(), region ? FXZDaBrowser::ICON_SMALL : FXZDaBrowser::ICON_MIDDLE));
  block->setColor(blockColor(doc, block->getItem()));
  if (id()) block->create();
  return block;
}

void FXZDaGraphView::rebuild(FXuint changes) {
  // On a colour change only region blocks take new colours; setColor() re-renders only the blocks
  // whose colour actually changed.
  if (changes & FXZDaBrowser::CHANGED_COLORS)
    if (auto* browser = dynamic_cast<FXZDaBrowser*>(document))
      for (FXZDaGraphItem* block : blocks())
        if (dynamic_cast<FXZDaGraphPartitionItem*>(block)) block->setColor(browser->getItemColor(block->getItem()));
  FXZBrowserView::rebuild(changes);
}

long FXZDaGraphView::onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // Every cached image is dropped so that each block is rendered again for the new display.
  for (FXZDaGraphItem* block : blocks()) block->refreshLook();
  return FXZBrowserView::onDisplayChanged(sender, sel, ptr);
}

// ---------------------------------------------------------------------------
// Sizes and layout

FXint FXZDaGraphView::getDefaultWidth() {
  FXint widest = 0;
  // The map is as wide as its widest line.
  for (FXZTerminal* line : root.getChildren()) widest = std::max(widest, line->getDefaultWidth());
  return widest;
}

FXint FXZDaGraphView::getHeightForWidth(FXint width) {
  FXint height = lineCount() * getLineHeight();
  // Adds the height of the horizontal scroll bar when the lines are wider than the offered width.
  if (getDefaultWidth() > width) height += horizontal->getDefaultHeight();
  return height;
}

FXint FXZDaGraphView::getDefaultHeight() { return lineCount() * getLineHeight(); }

FXint FXZDaGraphView::getContentWidth() {
  // The content fills the viewport, less the vertical bar when it is shown, unless the lines are
  // wider than that.
  const FXint viewport = width - (vertical->shown() ? vertical->getDefaultWidth() : 0);
  return std::max(viewport, getDefaultWidth());
}

FXint FXZDaGraphView::getContentHeight() { return lineCount() * getLineHeight(); }

void FXZDaGraphView::layoutLines() {
  const FXint contentWidth = getContentWidth();
  const FXint lineHeight = getLineHeight();
  FXint y = 0;
  for (FXZTerminal* line : root.getChildren()) {
    // Every line gets the same content width and height, stacked from y 0.
    line->setGeometry(0, y, contentWidth, lineHeight);
    y += lineHeight;
  }
}

void FXZDaGraphView::layout() {
  // The content's width depends on whether the vertical scroll bar is
  // shown, which the scroll area's layout decides from the content.
  for (int pass = 0; pass < 2; ++pass) {
    // A second pass runs only when the first pass showed or hid the vertical bar, which changes
    // the content width.
    const bool verticalShown = vertical->shown() != 0;
    layoutLines();
    FXZBrowserView::layout();
    if ((vertical->shown() != 0) == verticalShown) break;
  }
  // The horizontal scroll step is set after each layout.
  horizontal->setLine(horizontalLine);
}

// ---------------------------------------------------------------------------
// Input

long FXZDaGraphView::onMotion(FX::FXObject*, FX::FXSelector, void*) { return 1; }

FXZBrowserViewItem* FXZDaGraphView::findEnabledNeighbour(FXZBrowserViewItem* from, FXint direction) {
  // Each step goes past one disabled block, so there are never more steps
  // than blocks.
  const size_t most = getItems().size();
  FXZBrowserViewItem* at = from;
  for (size_t step = 0; at && step < most; ++step) {
    FXZBrowserViewItem* next = findNeighbour(at, direction);
    // The search stops at the first enabled neighbour, or returns null at the map's edge.
    if (!next || isItemEnabled(next)) return next;
    at = next;
  }
  return nullptr;
}

bool FXZDaGraphView::isAloneOnItsLine(FXZBrowserViewItem* item) {
  const FXZContainer* line = item->getParent();
  // The item itself must be enabled; it is alone when no other enabled block shares its line.
  if (!line || !isItemEnabled(item)) return false;
  for (FXZTerminal* element : line->getChildren()) {
    auto* other = dynamic_cast<FXZBrowserViewItem*>(element);
    if (other && other != item && isItemEnabled(other)) return false;
  }
  return true;
}

bool FXZDaGraphView::moveFocus(FXint direction, FXuint keyState) {
  FXZBrowserViewItem* start = getNavigationStart();
  FXZBrowserViewItem* found = findEnabledNeighbour(start, direction);
  // The head of a disk without regions (a floppy image, a blank disk) has
  // no block to move to: the keys choose the head itself, as a click does.
  if (!found && start && isAloneOnItsLine(start)) found = start;
  if (!found || !found->getItem()) return false;
  // The chosen item outlives whatever the choice sets off.
  const std::unique_ptr<FXZBrowserItem> chosen(found->getItem()->clone());
  // Selection and focus are given the same clone, which stays alive until both calls return.
  selectItem(chosen.get(), true, keyState);
  focusItem(chosen.get());
  return true;
}

void FXZDaGraphView::scrollPage(FX::FXScrollBar* bar, FXint direction) {
  // Moves by one page of the bar; setPosition() takes the negated offset, so position 100 with a
  // 300-pixel page and direction 1 gives -400.
  const FXint page = bar->getPage();
  const FXint at = bar->getPosition() + direction * page;
  if (bar == horizontal)
    setPosition(-at, pos_y);
  else
    setPosition(pos_x, -at);
}

long FXZDaGraphView::onKeyPress(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  // FLAG_TIP is cleared on every key press.
  flags &= ~FLAG_TIP;
  if (!isEnabled() || !event) return 0;
  // The target sees each key press first and can consume it.
  if (target && target->tryHandle(this, FXSEL(FX::SEL_KEYPRESS, message), ptr)) return 1;
  const bool displayOnly = (options & BROWSERVIEW_DISPLAYONLY) != 0;
  FXint direction = -1;
  switch (event->code) {
    case FX::KEY_space:
    case FX::KEY_KP_Space:
      // Space with Control or Alt, or with no focused block, is left to other handlers.
      if (!focused || (event->state & (FX::CONTROLMASK | FX::ALTMASK))) return 0;
      if (document && focused->getItem()) {
        const std::unique_ptr<FXZBrowserItem> chosen(focused->getItem()->clone());
        // In marking mode Space toggles the mark; otherwise it selects the focused item.
        if (document->getSelectionMode() & FXZBrowser::SELECT_MARKING)
          document->toggleMark(chosen.get(), 0, true);
        else
          selectItem(chosen.get(), false, event->state);
      }
      return 1;
    case FX::KEY_Left:
    case FX::KEY_KP_Left:
      // In display-only mode the arrow keys scroll by pages instead of moving the focus.
      if (displayOnly) {
        scrollPage(horizontal, -1);
        return 1;
      }
      direction = FXZTerminal::DIRECTION_LEFT;
      break;
    case FX::KEY_Right:
    case FX::KEY_KP_Right:
      if (displayOnly) {
        scrollPage(horizontal, 1);
        return 1;
      }
      direction = FXZTerminal::DIRECTION_RIGHT;
      break;
    case FX::KEY_Up:
    case FX::KEY_KP_Up:
      if (displayOnly) {
        scrollPage(vertical, -1);
        return 1;
      }
      direction = FXZTerminal::DIRECTION_UP;
      break;
    case FX::KEY_Down:
    case FX::KEY_KP_Down:
      if (displayOnly) {
        scrollPage(vertical, 1);
        return 1;
      }
      direction = FXZTerminal::DIRECTION_DOWN;
      break;
    case FX::KEY_Page_Up:
    // Page keys always scroll vertically, in either mode.
    case FX::KEY_KP_Page_Up: scrollPage(vertical, -1); return 1;
    case FX::KEY_Page_Down:
    case FX::KEY_KP_Page_Down: scrollPage(vertical, 1); return 1;
    default: return 0;
  }
  // The key counts as handled even when no block lies in that direction.
  moveFocus(direction, event->state);
  return 1;
}

long FXZDaGraphView::onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  if (event) {
    switch (event->code) {
      case FX::KEY_Left:
      case FX::KEY_KP_Left:
      case FX::KEY_Right:
      // Releases of the left and right arrows are consumed here, so the scroll area's own release
      // handling does not run for them.
      case FX::KEY_KP_Right: return 1;
      default: break;
    }
  }
  return FX::FXScrollArea::onKeyRelease(sender, sel, ptr);
}
