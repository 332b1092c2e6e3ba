// The system's ANSI and OEM code pages.  On this platform they follow the
// locale of the process environment (LC_ALL, LC_CTYPE, LANG: the first one
// set), as Windows numbers: a UTF-8 locale is 65001, an ISO 8859-1 locale
// 1252 and so on.  QV_ANSI_CODEPAGE and QV_OEM_CODEPAGE, when set to a
// number, override them (tests pin them this way).
#pragma once

#include "platform/fxtypes.h"

#include <string>

FXuint osAnsiCodePage();
FXuint osOemCodePage();

// ICU's converter name for a Windows code page number ("UTF-8" for 65001,
// "cp1252" for 1252, ...).
std::string osConverterNameFor(FXuint codepage);
// The converter name of osAnsiCodePage().
std::string osAnsiConverterName();
