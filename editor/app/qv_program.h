// What decides when the editor ends: the numbers of main windows and of
// shown open dialogs, and the end of the event loop. Closing the last main
// window ends the program unless an open dialog is shown; cancelling the
// last open dialog ends it unless a main window is open.
#pragma once

namespace FX {
class FXWindow;
}

// Raised when a main window is built, lowered when it closes.
int& qv_mainWindowCount();
// Raised when an open dialog is built, lowered every time one is hidden.
int& qv_openDialogCount();

// Ends the event loop (exit code 0). `window` is the one whose closing
// ended the program.
void qv_quit(FX::FXWindow* window);
