// Which window of the application owns the toolkit's selection or the
// clipboard, and whether the clipboard has an owner at all. The toolkit
// keeps its owners to itself; the X server is asked who owns PRIMARY and
// CLIPBOARD (a question the server answers at once; no other program is
// asked anything).
#pragma once

namespace FX {
class FXApp;
class FXWindow;
}  // namespace FX

// The window of ours that owns it, or null (none, or another program's).
FX::FXWindow* qv_selectionOwner(FX::FXApp* app);
FX::FXWindow* qv_clipboardOwner(FX::FXApp* app);
// Some client of the display, this program or another, owns the clipboard.
bool qv_clipboardHasOwner(FX::FXApp* app);
// Another client of the display owns the selection.
bool qv_selectionHeldElsewhere(FX::FXApp* app);
