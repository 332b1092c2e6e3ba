#include "platform/locale_services.h"

#include "platform/oslayer/codepages.h"

#include <clocale>
#include <string>

#include <unicode/decimfmt.h>

icu::NumberFormat* digitsFormats[4] = {};

namespace {

// The name of the ANSI converter, chosen by initLocaleServices.
std::string ansiConverterName;
UConverter* ansiConverter = nullptr;
bool ansiConverterTried = false;

// The converter of every code page without one of its own.  The catalog
// holds the same name (message 288); it is kept here so that number and
// size text work in processes that carry no catalog.
const char* fallbackConverterName() { return "iso-8859-1"; }

icu::NumberFormat* makeDigitsFormat(int fractionDigits) {
  UErrorCode status = U_ZERO_ERROR;
  icu::NumberFormat* format = icu::NumberFormat::createInstance(status);
  if (U_FAILURE(status) || !format || format->getDynamicClassID() != icu::DecimalFormat::getStaticClassID()) {
    delete format;
    return nullptr;
  }
  format->setMaximumFractionDigits(fractionDigits);
  return format;
}

}  // namespace

const char* ansiConverterNameFor(FXuint codepage) {
  switch (codepage) {
    case 1250: return "iso-8859-2";
    case 1251: return "koi8-r";
    case 1252: return "iso-8859-1";
    case 1253: return "iso-8859-7";
    case 1254: return "iso-8859-9";
    case 1257: return "iso-8859-4";
    // A UTF-8 locale: its 8-bit texts are UTF-8.
    case 65001: return "utf-8";
    default: return nullptr;
  }
}

bool initLocaleServices(const char*, const char*) {
  releaseLocaleServices();
  std::setlocale(LC_ALL, "");
  bool allMade = true;
  for (int i = 0; i < 4; ++i) {
    digitsFormats[i] = makeDigitsFormat(i);
    if (!digitsFormats[i]) allMade = false;
  }
  const char* name = ansiConverterNameFor(osAnsiCodePage());
  ansiConverterName = name ? name : fallbackConverterName();
  return allMade;
}

void releaseLocaleServices() {
  for (icu::NumberFormat*& format : digitsFormats) {
    delete format;
    format = nullptr;
  }
  if (ansiConverter) ucnv_close(ansiConverter);
  ansiConverter = nullptr;
  ansiConverterTried = false;
}

icu::NumberFormat* getDigitsFormat(int index) {
  if (index < 0 || index > 3) return nullptr;
  return digitsFormats[index];
}

UConverter* getAnsiConverter() {
  if (ansiConverterTried) return ansiConverter;
  ansiConverterTried = true;
  std::string name = ansiConverterName.empty() ? fallbackConverterName() : ansiConverterName;
  UErrorCode status = U_ZERO_ERROR;
  ansiConverter = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) ansiConverter = nullptr;
  if (!ansiConverter && name != fallbackConverterName()) {
    ansiConverterName = fallbackConverterName();
    status = U_ZERO_ERROR;
    ansiConverter = ucnv_open(ansiConverterName.c_str(), &status);
    if (U_FAILURE(status)) ansiConverter = nullptr;
  }
  return ansiConverter;
}
