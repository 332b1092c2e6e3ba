// What the main window's tests do to it as the user and the toolkit would:
// a key pressed in the window, a command sent to its dispatcher, the update
// a widget gets from its target; and where they find its menu entries, tool
// bar buttons and the view entries' check marks.
#pragma once

#include "platform/fxtypes.h"

#include <string>
#include <vector>

#include <fx.h>

class FXMenuCommand;
class fx_qv_hex;
class fx_qv_window;
class qv_switcher;
struct disk_position;

namespace window_probes {

// A key pressed in the window (through its focus chain and accelerators).
long key(fx_qv_window* w, FXuint code, FXuint state = 0);
// A command of the dispatcher, as a menu entry without a sender sends it.
long command(qv_switcher* s, FXuint id, void* data = nullptr);
// The update a widget would get from its target.
void update(FX::FXWindow* widget);
// The menu entry or tool-bar button with that id, or null.
FXMenuCommand* entry(FX::FXMenuPane* pane, FXuint id);
FX::FXWindow* button(FX::FXToolBar* bar, FXuint id);
// The view entries that show a check mark after their update.
std::vector<int> checkedViews(fx_qv_window* w);
// The cursor's row lies inside the hex view's viewport, and so does the
// header row of its sector when the cursor is in the sector's first byte
// row (as the view brings it into sight).
bool cursorShown(fx_qv_hex* hex, const disk_position& cursor);
// The viewport rectangle of a position's cell in the hex view: the cell of
// its nibble in the hex pane, or of its character in the character pane.
FX::FXRectangle hexCellRect(fx_qv_hex* hex, const disk_position& position);
// The dispatcher's search settings look for these bytes, as the search
// dialog leaves them (ignoring case or not).
void searchFor(qv_switcher* s, const std::string& bytes, bool ignoreCase);
// The screen's pixels (the root window's, row by row, as the server's
// values) as the server holds them now: nothing is handled first, so that
// they are what the program had drawn, also where a window went and what it
// uncovered is not drawn yet. Empty when they cannot be read.
std::vector<unsigned long> screenAsItIs(FX::FXApp* app);
// How many pixels inside r (on the root window) differ between two such
// pictures of the screen; -1 when one is not a whole picture of it.
int differingPixels(FX::FXApp* app, const std::vector<unsigned long>& a, const std::vector<unsigned long>& b,
                    const FX::FXRectangle& r);

}  // namespace window_probes
