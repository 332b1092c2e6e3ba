// A comma-separated list split in place: a private copy of the text and the
// items as pointers into it. Every comma that has a character after it ends
// an item; a comma at the very end stays part of the last item. An empty
// text has no items.
//
// The editor's encoding table is two of these, the display names (UTF-16)
// and the converter names (8-bit), read from the message catalog.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

template <class Char>
class comma_list {
 public:
  comma_list() = default;
  explicit comma_list(const Char* text) { assign(text); }
  comma_list(const comma_list&) = delete;
  comma_list& operator=(const comma_list&) = delete;

  // Splits a copy of text (null: no items).
  void assign(const Char* text) {
    copy_ = text ? std::basic_string<Char>(text) : std::basic_string<Char>();
    items_.clear();
    if (copy_.empty()) return;
    Char* const begin = copy_.data();
    const std::size_t length = copy_.size();
    items_.push_back(begin);
    for (std::size_t i = 0; i + 1 < length; ++i) {
      if (begin[i] != Char(',')) continue;
      begin[i] = Char(0);
      items_.push_back(begin + i + 1);
    }
  }

  int count() const { return static_cast<int>(items_.size()); }
  // Item i, NUL-terminated; null outside 0..count - 1.
  const Char* item(int i) const { return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)] : nullptr; }

 private:
  std::basic_string<Char> copy_;
  std::vector<Char*> items_;
};

using comma_list8 = comma_list<char>;
using comma_list16 = comma_list<char16_t>;
