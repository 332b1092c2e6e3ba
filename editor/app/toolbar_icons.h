// The images of the main window: the 16-pixel menu icons, the 24-pixel
// tool-bar icons, the web-link button's globe, the window icon and the
// About box's picture, drawn by
// the program itself (shapes sampled 4 x 4 per pixel; a pixel is opaque
// where at least half of it is covered, so that the toolkit's icon masks
// show the bar behind the shapes).
//
// The PNG data of each image is made once and kept until exit. The icons
// are shared by all main windows: made when the first window is built and
// deleted when the last one closes, so a window opened later makes them
// again.
#pragma once

#include "platform/fxtypes.h"

#include <cstddef>
#include <vector>

namespace FX {
class FXApp;
class FXIcon;
}  // namespace FX

enum class qv_icon : int {
  // 16-pixel menu icons
  Save16,
  Undo16,
  UndoAll16,
  Copy16,
  Paste16,
  WriteToFile16,
  ReadFromFile16,
  Search16,
  SearchAgain16,
  Goto16,
  Back16,
  // 24-pixel tool-bar icons
  Save24,
  Undo24,
  UndoAll24,
  Copy24,
  Paste24,
  WriteToFile24,
  ReadFromFile24,
  Search24,
  SearchAgain24,
  Goto24,
  Back24,
  // the web-link button
  WebLink,
};
inline constexpr int qv_toolbar_icon_count = 23;

// The images' names, as the resource store would know them ("save.png",
// "24-save.png", "zarvold_link_old.png", ...), and their sizes in pixels.
const char* qv_iconName(qv_icon icon);
FXint qv_iconSize(qv_icon icon);

// The pixels, row by row, four bytes each (red, green, blue, alpha); alpha
// is 0 or 255, and clear pixels are white.
std::vector<FXuchar> qv_iconPixels(qv_icon icon);
// The image as a PNG file in memory (the same bytes at every call).
const std::vector<FXuchar>& qv_iconPng(qv_icon icon);

// The window and open-dialog icon, 16 pixels ("main16.png"), and the same
// drive at 48 pixels for the About box ("about_qv.png").
std::vector<FXuchar> qv_windowIconPixels();
const std::vector<FXuchar>& qv_windowIconPng();
const std::vector<FXuchar>& qv_aboutIconPng();

// Makes the 23 icons for the application (not yet on the display).
void qv_loadToolbarIcons(FX::FXApp* app);
// Deletes them.
void qv_freeToolbarIcons();
// The icon while loaded, else null.
FX::FXIcon* qv_toolbarIcon(qv_icon icon);
