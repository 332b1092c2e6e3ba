// The product's About box: a message box with the product's name, its
// version text and build number (catalog pattern 190 "About {0}" for the
// title), and the product's icon. Its text may hold a link, such as the
// maker's web address: the box opens a web address (http:// or https://)
// that is clicked with the OS layer's launcher, by an argument vector.
#pragma once

#include "platform/dialogs/FXZMessageBox.h"

// Flags of showAboutBox.
enum : FXuint {
  ABOUT_REGISTERED = 0x1,     // the registered sign after the name in the text
  ABOUT_VERSION = 0x2,        // "version" major.minor
  ABOUT_MAJOR_VERSION = 0x4,  // the major number alone
};

class FXZAboutBox : public FXZMessageBox {
  FXDECLARE(FXZAboutBox)
 public:
  enum {
    ID_LINK = FXZMessageBox::ID_LAST,
    ID_LAST,
  };

  // A box with the OK button only, owned by a window or of its own on
  // the screen.
  FXZAboutBox(FX::FXWindow* owner, const FXString& title, const FXString& text, FX::FXIcon* icon);
  FXZAboutBox(FX::FXApp* app, const FXString& title, const FXString& text, FX::FXIcon* icon);

  // Whether a clicked address is opened: a web address with the prefix
  // "http://" or "https://", without blanks or control characters.
  static bool linkOpens(const char16_t* url);

  long onCmdLink(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZAboutBox() = default;

 private:
  void aimLinks();
};

// The version text the flags ask for: "version" (message 1), a blank,
// major, ".", minor and a blank for ABOUT_VERSION, then major and a blank
// for ABOUT_MAJOR_VERSION.
FXString aboutVersionText(FXuint flags, int major, int minor);

// The box's text: pattern 190 with the name (and the registered sign with
// ABOUT_REGISTERED), the version text, the build and the extra text (a line
// of its own when there is one; markup, as the text view reads it).
FXString aboutText(const FXString& productName, FXuint flags, int major, int minor, int build, const FXString& extra);

// Shows the About box modally, centred on the screen, and returns when it
// is closed.
void showAboutBox(FX::FXWindow* owner, const FXString& productName, FXuint flags, int major, int minor, int build,
                  FX::FXIcon* icon, const FXString& extra);
