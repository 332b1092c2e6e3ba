#include "platform/dialogs/file_dialog.h"

#include "platform/oslayer/FXWinAPI.h"

#include <algorithm>
#include <vector>

namespace {

std::u16string withoutBlanks(const std::u16string& text) {
  std::u16string kept;
  for (char16_t c : text)
    if (c != u' ') kept.push_back(c);
  return kept;
}

}  // namespace

std::u16string fileDialogFilter(const FXString& patterns) {
  std::u16string filter;
  const FXint n = patterns.length();
  for (FXint i = 0; i < n;) {
    FXint end = i;
    while (end < n && patterns.charAt(end) != u'\n') ++end;
    // The description, up to "(".
    std::u16string description;
    FXint at = i;
    while (at < end && patterns.charAt(at) != u'(') description.push_back(patterns.charAt(at++));
    // The patterns, up to ")" on the same line, without blanks; the rest of
    // the line goes.
    std::u16string list;
    for (++at; at < end && patterns.charAt(at) != u')'; ++at)
      if (patterns.charAt(at) != u' ') list.push_back(patterns.charAt(at));
    i = end + 1;
    // Every filter is a pair of texts, neither of them empty, since an empty
    // text ends the filter for whoever reads it: a line without patterns (no
    // "(", a "(" at its end, nothing between the brackets) is a filter of its
    // own text, and a line with nothing at all is none.
    if (list.empty()) list = withoutBlanks(description);
    if (list.empty()) continue;
    if (description.empty()) description = list;
    filter += description;
    filter.push_back(0);
    filter += list;
    filter.push_back(0);
  }
  if (!filter.empty()) filter.push_back(0);
  return filter;
}

bool showFileDialog(FX::FXWindow* owner, FXString& path, const FXString& patterns, FXuint flags) {
  if (!fxwinapi) return false;
  std::vector<char16_t> buffer(fileDialogPathLimit, 0);
  const FXint kept = std::min<FXint>(path.length(), FXint(fileDialogPathLimit) - 1);
  path.extract(0, kept, buffer.data());
  buffer[std::size_t(kept)] = 0;

  const std::u16string filter = fileDialogFilter(patterns);
  FXFileNameRecord record;
  record.owner = owner;
  record.filter = filter.empty() ? nullptr : filter.c_str();
  record.filterIndex = 1;
  record.file = buffer.data();
  record.maxFile = fileDialogPathLimit;
  record.flags = FXOFN_EXPLORER | FXOFN_PATHMUSTEXIST | FXOFN_HIDEREADONLY;
  if (flags & FILEDIALOG_MUST_EXIST) record.flags |= FXOFN_FILEMUSTEXIST;
  const FXint answer =
      (flags & FILEDIALOG_SAVE) ? fxwinapi->getSaveFileName(&record) : fxwinapi->getOpenFileName(&record);
  if (answer != 1) return false;
  path = FXString(buffer.data());
  return true;
}
