// The editor's message boxes and catalog texts: the read-error and error
// boxes, the header text of a sector, and catalog patterns formatted with a
// few arguments (texts as they are, numbers as unsigned 32-bit decimals).
#pragma once

#include "platform/FXString.h"
#include "platform/resources/message_catalog.h"

#include <cstdint>
#include <type_traits>

namespace FX {
class FXWindow;
}

struct disk_position;
class stddisk;

// One argument of a formatted catalog pattern.
inline FXFormattable qv_formatArg(const FXString& text) { return FXFormattable(text); }
inline FXFormattable qv_formatArg(const char16_t* text) { return FXFormattable(text); }
template <class T>
requires std::is_integral_v<T> FXFormattable qv_formatArg(T value) { return FXFormattable(static_cast<FXuint>(value)); }

// out = catalog pattern `id` formatted with the arguments.
template <class... Args>
FXString& qv_formatMessage(FXString& out, FXuint id, const Args&... args) {
  const FXFormattable list[] = {qv_formatArg(args)...};
  return out.formatMessage(catalogString(id), list, static_cast<FXint>(sizeof...(Args)));
}

// An error box with an OK button and the type's title. `text` is markup:
// texts from outside go through escapeMarkupText first.
void qv_showError(FX::FXWindow* owner, const FXString& text);
// "Sector {0} read error".
void qv_showReadError(FX::FXWindow* owner, uint32_t sector);
// "Write error" and the sector's line ("Absolute sector ..."): the catalog's
// write error names no sector.
void qv_showWriteError(FX::FXWindow* owner, stddisk* disk, uint32_t sector);

// "Absolute sector {0} (cylinder {1}, head {2}, sector {3})" for the
// position's sector under its disk's geometry.
void qv_absoluteSectorText(FXString& out, const disk_position& position);
