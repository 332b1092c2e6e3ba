// Context help of the editor's windows: the help file "qv.hlp", opened
// through the OS layer (which hands it to the desktop's opener), at the
// topic of the window that asks.
#pragma once

#include "platform/fxtypes.h"

namespace FX {
class FXWindow;
}

// Which help a window asks for.
enum : FXint {
  HELP_KIND_CONTENTS = 0,     // the main window's Help > Contents
  HELP_KIND_OPEN = 1,         // the open dialog
  HELP_KIND_FILL = 2,         // the fill dialog
  HELP_KIND_READ_BLOCK = 3,   // the block-file dialog, reading from a file
  HELP_KIND_WRITE_BLOCK = 4,  // the block-file dialog, writing to a file
  HELP_KIND_SEARCH = 5,       // the search dialog
  HELP_KIND_GOTO = 6,         // the go-to dialog
};

// The help file's name, looked up beside the program.
inline constexpr const char16_t* qv_help_file = u"qv.hlp";

// Opens the help for `kind` on behalf of window: the contents for kind 0,
// the kind's topic otherwise. Answers what the OS layer answered (0 when the
// file cannot be opened); a kind outside 0..6 does nothing and answers 0.
FXint qv_showHelp(FX::FXWindow* window, FXint kind);
