// UTF-16 <-> UTF-8 for system calls.  Strict both ways: a lone surrogate,
// or bytes that are not UTF-8, fail instead of turning into a replacement
// character that would name some other file.
#pragma once

#include "platform/FXString.h"

#include <string>
#include <string_view>

bool fs_to_utf8(const icu::UnicodeString& text, std::string& out);
bool fs_from_utf8(std::string_view bytes, FXString& out);
