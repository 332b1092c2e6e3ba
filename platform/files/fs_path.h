// Path rules of the file-system library on Linux.  Paths are UTF-16 text
// handed to the system as UTF-8.  '/' is the only separator (a backslash is
// an ordinary character of a name); a normalised path is absolute and ends
// with '/'.
#pragma once

#include "platform/FXString.h"

// A name that may stand for one entry of a folder: not empty, not "." or
// "..", without '/' or NUL, and convertible to UTF-8 (no lone surrogate).
bool fs_valid_name(const FXString& name);

// Resolves path against the directory path dir (normalised, ending with
// '/') into result, an absolute path ending with '/':
//  - a path beginning with '/' starts from "/", any other from dir;
//  - empty components and "." are skipped; ".." drops the last component
//    and stops at "/";
//  - a component holding NUL or a lone surrogate, or longer than 255 bytes
//    in UTF-8, fails.
// An empty path fails, and so does a relative one against an empty dir.
// On failure result is left empty.
bool fs_normalize_path(const FXString& dir, const FXString& path, FXString& result);

// The form handed to the system: the normalised path without its final
// '/' ("/" itself for the root).
bool fs_long_path(const FXString& dir, const FXString& path, FXString& result);
