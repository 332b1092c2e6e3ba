/*
 * Builds and shows a modal About box. aboutText fills the catalog's about pattern with the name
 * (with the registered sign for ABOUT_REGISTERED), the text from aboutVersionText, the build
 * number, a 1 or 0 for whether extra text is given, and that extra text. showAboutBox formats the
 * title and runs the box until it closes. Both constructors send the text view's link clicks to
 * the box: onCmdLink checks the address with linkOpens and hands it to xdg-open through the OS
 * layer's launcher.
 */
#include "platform/dialogs/FXZAboutBox.h"

#include "platform/oslayer/FXWinAPI.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/FXZTextView.h"
#include "resources/message_ids.h"

#include <memory>
#include <string>

#include <unicode/uchar.h>

FXDEFMAP(FXZAboutBox) FXZAboutBoxMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FXZAboutBox::ID_LINK, FXZAboutBox::onCmdLink),
};

FXIMPLEMENT(FXZAboutBox, FXZMessageBox, FXZAboutBoxMap, ARRAYNUMBER(FXZAboutBoxMap))

namespace {

constexpr char16_t registered_sign = u'\u00AE';

// Title, close box and border.
constexpr FXuint about_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_CLOSE | FX::DECOR_BORDER;

bool startsWith(const char16_t* text, const char16_t* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (*text != *prefix) return false;
  return true;
}

FXString decimal(int value) { return FXString(icu::UnicodeString::fromUTF8(std::to_string(value))); }

}  // namespace

FXZAboutBox::FXZAboutBox(FX::FXWindow* owner, const FXString& title, const FXString& text, FX::FXIcon* icon)
    : FXZMessageBox(owner, title, text, MSGBOX_OK, icon, about_decorations, FXString(), false, FXString()) {
  aimLinks();
}

FXZAboutBox::FXZAboutBox(FX::FXApp* app, const FXString& title, const FXString& text, FX::FXIcon* icon)
    : FXZMessageBox(app, title, text, MSGBOX_OK, icon, about_decorations, FXString(), false, FXString()) {
  aimLinks();
}

void FXZAboutBox::aimLinks() {
  // The text view hands its links to the box, which opens what its own
  // rule lets through.
  if (FXZTextView* view = getTextView()) {
    view->setTarget(this);
    view->setSelector(ID_LINK);
  }
}

bool FXZAboutBox::linkOpens(const char16_t* url) {
  if (!url || !(startsWith(url, u"http://") || startsWith(url, u"https://"))) return false;
  for (const char16_t* p = url; *p; ++p) {
    // Any control, format, line or paragraph separator or white-space character anywhere refuses
    // the whole address, so a space or a zero-width joiner does too.
    const int8_t kind = u_charType(*p);
    if (kind == U_CONTROL_CHAR || kind == U_FORMAT_CHAR || kind == U_LINE_SEPARATOR || kind == U_PARAGRAPH_SEPARATOR ||
        u_isUWhiteSpace(*p))
      return false;
  }
  return true;
}

long FXZAboutBox::onCmdLink(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* url = static_cast<const char16_t*>(ptr);
  // Returns 1 in every case, so a refused click, or one with no OS layer, still counts as handled.
  if (!linkOpens(url) || !fxwinapi) return 1;
  std::string address;
  icu::UnicodeString(url).toUTF8String(address);
  fxwinapi->launch({"xdg-open", address});
  return 1;
}

FXString aboutVersionText(FXuint flags, int major, int minor) {
  FXString text;
  // For example, both version flags with 3 and 1 give the catalog's word, then " 3.1 3 ".
  if (flags & ABOUT_VERSION) {
    text = catalogString(MSG_VERSION);
    text.append(u' ');
    text.append(decimal(major));
    text.append(u'.');
    text.append(decimal(minor));
    text.append(u' ');
  }
  if (flags & ABOUT_MAJOR_VERSION) {
    text.append(decimal(major));
    text.append(u' ');
  }
  return text;
}

FXString aboutText(const FXString& productName, FXuint flags, int major, int minor, int build, const FXString& extra) {
  FXString name = productName;
  if (flags & ABOUT_REGISTERED) name.append(registered_sign);
  // The pattern reads these by position, 0 to 4, in this order.
  const FXFormattable args[] = {FXFormattable(name), FXFormattable(aboutVersionText(flags, major, minor)),
                                FXFormattable(FXint(build)), FXFormattable(FXint(extra.isEmpty() ? 0 : 1)),
                                FXFormattable(extra)};
  FXString text;
  text.formatMessage(catalogString(MSG_ABOUT_TEXT), args, FXint(sizeof args / sizeof args[0]));
  return text;
}

void showAboutBox(FX::FXWindow* owner, const FXString& productName, FXuint flags, int major, int minor, int build,
                  FX::FXIcon* icon, const FXString& extra) {
  FX::FXApp* app = FX::FXApp::instance();
  // Without an application or a display connection, nothing is shown.
  if (!app || !app->getDisplay()) return;
  FXString title;
  title.formatMessage(catalogString(MSG_ABOUT_TITLE), FXFormattable(productName));
  const FXString text = aboutText(productName, flags, major, minor, build, extra);
  // An owner whose window is not yet created (id 0) is not used; the box then belongs to the app,
  // and unique_ptr deletes it once execute returns.
  std::unique_ptr<FXZAboutBox> box(owner && owner->id() ? new FXZAboutBox(owner, title, text, icon)
                                                        : new FXZAboutBox(app, title, text, icon));
  box->execute(FX::PLACEMENT_SCREEN);
}
