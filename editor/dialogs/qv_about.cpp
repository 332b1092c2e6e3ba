#include "editor/dialogs/qv_about.h"

#include "platform/dialogs/FXZAboutBox.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/markup_parser.h"
#include "resources/message_ids.h"

void qv_showAbout(FX::FXWindow* owner, FX::FXIcon* icon) {
  FXString address;
  address.assignNarrowString(catalogText8(MSG_WEB_ADDRESS), "US-ASCII");
  // The address is the catalog's own, a link's value up to the first blank.
  FXString link(u"<link url=");
  link.append(address);
  link.append(u'>');
  link.append(escapeMarkupText(address));
  link.append(icu::UnicodeString(u"</link>"));
  showAboutBox(owner, catalogString(MSG_PRODUCT_NAME), ABOUT_REGISTERED | ABOUT_VERSION, qv_version_major,
               qv_version_minor, qv_build_number, icon, link);
}
