#include "platform/dialogs/file_dialog.h"

#include "platform/oslayer/FXWinAPI.h"

#include <algorithm>
#include <vector>

std::u16string fileDialogFilter(const FXString& patterns) {
  std::u16string filter;
  if (patterns.isEmpty()) return filter;
  const FXint n = patterns.length();
  for (FXint i = 0; i < n;) {
    // The description, up to "(" (a "(" at the very end opens no list
    // and goes).
    while (i < n && patterns.charAt(i) != u'(') filter.push_back(patterns.charAt(i++));
    if (i + 1 >= n) break;
    filter.push_back(0);
    ++i;
    // The patterns, up to ")", without blanks.
    while (i < n && patterns.charAt(i) != u')') {
      const char16_t c = patterns.charAt(i++);
      if (c != u' ') filter.push_back(c);
    }
    filter.push_back(0);
    // The rest of the line goes.
    while (i < n && patterns.charAt(i) != u'\n') ++i;
    if (i < n) ++i;
  }
  filter.push_back(0);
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
