// The graphical disk map: a disk browser (FXZDaBrowser) shown as one line
// per disk, headed by a block with the disk's icon, number and size,
// followed by one block per region of the disk whose width grows with the
// region's sector count, coloured by the region's kind.  The user picks a
// block with the mouse (the browser view's clicks) or the keyboard: the
// arrows move to the nearest enabled block in their direction, Space
// chooses or marks the focused block, Page Up and Page Down scroll.
//
// Each block renders its skin, bars and texts once into an image of its
// own and afterwards only copies it (FXZDaGraphItem); the skin images are
// shared by all maps of the process, made with the first map created and
// handed back to the application with the last one destroyed.
//
// Option DAGRAPHVIEW_MARK_A marks items with the check mark instead of the
// boxed one.
#pragma once

#include "browser/disk/FXZDaGraphItemFactory.h"
#include "browser/disk/disk_map_images.h"
#include "browser/framework/FXZBrowserView.h"

#include <fx.h>

class FXZApp;
class FXZDaGraphItem;
class FXZDaItem;

enum : FXuint {
  DAGRAPHVIEW_MARK_A = FX::SCROLLERS_DONT_TRACK << 4,
};

class FXZDaGraphView : public FXZBrowserView, public FXZDaGraphItemFactory {
  FXDECLARE(FXZDaGraphView)
 public:
  // The text colour of the blocks.
  static constexpr FX::FXColor textColor = FXRGB(0, 0, 86);

  // x, y, w and h are not used: the map fills what its layout gives it.
  FXZDaGraphView(FX::FXComposite* parent, FXZBrowser* document, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0,
                 FXint h = 0);
  ~FXZDaGraphView() override;

  // The application's normal font.
  virtual FX::FXFont* getFont() const;
  // Each line at x 0 below the ones before, as wide as the content.
  virtual void layoutLines();
  // 2 x font height + 28.
  FXint getLineHeight() const;
  FX::FXImage* getMarkImage() const { return markImage; }

  // A shared skin image (disk_map_images.h), null while no map is created.
  static FX::FXImage* skinImage(FXint which);
  // How many created maps hold the skin images.
  static FXint skinUses() { return skinUsers; }

  FXZBrowserViewItem* createItem(FXZBrowser* document, FXZBrowserViewGroup* line, FXZBrowserItem* item) override;

  void create() override;
  void destroy() override;
  void layout() override;
  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  FXint getHeightForWidth(FXint width) override;
  FXint getContentWidth() override;
  FXint getContentHeight() override;
  // FXZDaBrowser::CHANGED_COLORS: the region blocks take their colours
  // again first.
  void rebuild(FXuint flags) override;
  // The map shows every region of every disk.
  FXbool rebuildsDeep() override;
  // One line per disk: the disk id of disks and regions.
  FXint getGroupKey(FXZBrowserItem* item) override;
  // A line, headed by its disk.
  FXZBrowserViewGroup* createGroup(FXint key, FXZBrowserItem* item) override;
  FXZBrowserViewItem* createViewItem(FXZBrowserViewGroup* group, FXZBrowserItem* item) override;
  // A disk without regions (smaller than a cylinder, the engine's unit of
  // free space) still has its line: its head, which chooses the whole disk.
  FXZBrowserViewItem* createEmptyItem(FXZBrowserItem* item) override;
  // The regions of a disk, then, when the disk has sectors past the last
  // one the engine numbers, a block for them that cannot be chosen.
  void addChildren(FXZBrowserItem* item, FXbool recurse) override;
  // Regions only: disks are the heads of their lines.
  FXbool showsItem(FXZBrowserItem* item) override;
  // A block that shows no item of the document (the part of a disk past
  // the engine's sectors) is never enabled.
  FXbool isItemEnabled(FXZBrowserViewItem* item) override;
  // Every block drops its rendered image.
  long onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

  long onMotion(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  // The nearest enabled block from `from` in `direction`: a disabled one
  // found on the way is looked past.  Null when there is none.
  FXZBrowserViewItem* findEnabledNeighbour(FXZBrowserViewItem* from, FXint direction);

 protected:
  FXZDaGraphView();

 private:
  // The blocks of every line.
  std::vector<FXZDaGraphItem*> blocks() const;
  FXint lineCount() const;
  // The line of the disk `key` names, or null.
  FXZBrowserViewGroup* findLine(FXint key) const;
  // A new line for a disk, headed by a block of the disk.
  FXZBrowserViewGroup* createLine(FXint key, const FXZDaItem* disk);
  void acquireSkin();
  void releaseSkin();
  // One page of a scroll bar towards its start (negative) or end.
  void scrollPage(FX::FXScrollBar* bar, FXint direction);
  // Whether the item is enabled and no other item of its line is.
  bool isAloneOnItsLine(FXZBrowserViewItem* item);
  bool moveFocus(FXint direction, FXuint keyState);

  FX::FXFont* font = nullptr;
  FX::FXImage* markImage = nullptr;
  bool holdsSkin = false;

  static FX::FXImage* skin[DISK_MAP_IMAGE_COUNT];
  static FXint skinUsers;
  static FXZApp* skinOwner;
};
