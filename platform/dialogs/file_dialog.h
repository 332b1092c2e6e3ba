// The file-name question of the editor's block-file dialog: the toolkit's
// Open or Save dialog through the OS layer, with a pattern list taken from
// the catalog's form "description (patterns)", one filter a line.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <string>

namespace FX {
class FXWindow;
}

// Flags of showFileDialog.
enum : FXuint {
  FILEDIALOG_SAVE = 0x1,        // the Save dialog (else Open)
  FILEDIALOG_MUST_EXIST = 0x2,  // the file must exist
};

// The longest path the dialog hands back, in UTF-16 units: the system's
// own path limit, so that no deep path is ever cut.
inline constexpr FXuint fileDialogPathLimit = 4096;

// Asks for a file name, starting from `path`. true when the user chose a
// file: `path` holds it; false (path unchanged) when cancelled or failed.
bool showFileDialog(FX::FXWindow* owner, FXString& path, const FXString& patterns, FXuint flags);

// The filter of the OS layer's file-name record for a patterns text: for
// each line "description (patterns)", the description up to "(" and a
// zero, then the patterns without blanks and a zero; a last zero ends it.
// Neither text of a pair is ever empty, as an empty text ends the filter for
// whoever reads it: a line without patterns (no "(", a "(" at its end,
// nothing between the brackets) gives its own text as both, a line without
// any text gives no pair, and a text without any pair an empty filter.
std::u16string fileDialogFilter(const FXString& patterns);
