/*
 * Builds the fake-engine machine the disk tests share, and gives helpers for listing an item's
 * children, fixing the locale and reading strings as UTF-8. Holder answers are built in layers:
 * table and partition set their own queries, then hand the map to region, which adds the start and
 * sector count. The constructor adds each disk's holders in sector order and keeps pointers to the
 * ones the tests look at. It selects the local computer as its last step.
 */
#include "disk_model.h"

#include "browser/disk/FXZDaBrowser.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "platform/fxstring_convert.h"
#include "platform/locale_services.h"

#include <unicode/locid.h>

namespace disktest {

// Start and count are written after the caller's answers, so they overwrite any same keys passed
// in more.
fake_answers region(engine_word start, engine_word sectors, fake_answers more) {
  more[QUERY_HOLDER_START] = start;
  more[QUERY_HOLDER_SECTORS] = sectors;
  return more;
}

fake_answers partition(engine_word start, engine_word sectors, bool primary, engine_word letter, fake_answers more) {
  more[QUERY_IS_PARTITION] = 1;
  more[QUERY_IS_PRIMARY] = primary ? 1 : 0;
  more[QUERY_LETTER] = letter;
  return region(start, sectors, std::move(more));
}

// A table takes exactly one sector at its start.
fake_answers table(engine_word start, bool root) {
  return region(start, 1, {{QUERY_IS_TABLE, 1}, {QUERY_IS_ROOT_TABLE, root ? 1 : 0}});
}

// Plain disk layout: last sector 20479, so 20480 sectors. MBR at 0, primary 2048–6143, extended
// table at 6144, first logical 8192–10239, table at 10240, second logical 12288–14335, free
// 14336–20479 (14336 + 6144 = 20480). The free region is the only holder added with id 0.
DiskModel::DiskModel() {
  local = &engine.add_local_computer();
  plain = &local->add_plain_disk(1);
  plain->answers[QUERY_DISK_LAST_SECTOR] = 20479;
  plain->add_holder(100, table(0, true));
  primary = &plain->add_holder(102, partition(2048, 4096, true, 'F', {{QUERY_PARTITION_TYPE, 0x0C}}));
  plain->add_holder(104, table(6144, false));
  firstLogical = &plain->add_holder(106, partition(8192, 2048, false, 'D', {{QUERY_PARTITION_TYPE, 0x83}}));
  plain->add_holder(108, table(10240, false));
  secondLogical = &plain->add_holder(110, partition(12288, 2048, false, 'F', {{QUERY_PARTITION_TYPE, 0x83}}));
  freeSpace = &plain->add_holder(0, region(14336, 6144, {{QUERY_IS_FREE, 1}}));

  overlay = &local->add_plain_disk(2, 0x42);
  overlay->add_holder(200, table(0, true));
  overlay->add_holder(0, region(63, 10000, {{QUERY_IS_FREE, 1}}));

  archive = &engine.add_computer(4, {{QUERY_COMPUTER_IS_ARCHIVE, 1}});
  archived = &archive->add_plain_disk(9);
  archived->add_holder(900, partition(63, 1000, true, 0x7F));
  engine.select(local);
}

std::vector<std::unique_ptr<FXZDaItem>> children(FXZDaBrowser& browser, FXZDaItem* item) {
  std::vector<std::unique_ptr<FXZDaItem>> out;
  std::unique_ptr<FXZBrowserEnumerator> e(browser.createEnumerator(item));
  if (!e) return out;
  // next() runs before the first hasCurrent(), so the enumerator starts before its first item; a
  // null enumerator gives an empty list.
  for (e->next(); e->hasCurrent(); e->next()) out.emplace_back(static_cast<FXZDaItem*>(e->current()->clone()));
  return out;
}

void pinLocale() {
  // The static's initializer runs once per process, however many tests call this.
  static const bool done = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // Replaces the global format made under the earlier locale, so the new one is created under
    // en_US.
    delete defaultNumberFormat;
    defaultNumberFormatStatus = U_ZERO_ERROR;
    defaultNumberFormat = icu::NumberFormat::createInstance(defaultNumberFormatStatus);
    return initLocaleServices(nullptr, nullptr);
  }();
  (void)done;
}

std::string utf8(const FXString& s) {
  const FX::FXString t = toFox(s);
  // Copies length() bytes rather than stopping at the first NUL.
  return std::string(t.text(), static_cast<size_t>(t.length()));
}

}  // namespace disktest
