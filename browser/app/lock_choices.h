// The choices the volume-lock question offers, as option bits of the
// question's dialog beside the toolkit's decorations, and the dialog's
// answers.  The close box doubles as the "choose another disk" choice: a
// question that can be closed offers it.
#pragma once

#include "platform/fxtypes.h"

#include <fx.h>

enum : FXuint {
  LOCK_CHOICE_DISMOUNT = FXuint(FX::DECOR_MENU) << 3,        // dismount the volume
  LOCK_CHOICE_RETRY = FXuint(FX::DECOR_MENU) << 4,           // try the lock again
  LOCK_CHOICE_REBOOT_NOW = FXuint(FX::DECOR_MENU) << 5,      // reboot now and commit then
  LOCK_CHOICE_REBOOT_AT_BOOT = FXuint(FX::DECOR_MENU) << 6,  // commit before the system boots
  LOCK_CHOICE_CHOOSE_OTHER = FX::DECOR_CLOSE,
  LOCK_CHOICES = LOCK_CHOICE_DISMOUNT | LOCK_CHOICE_RETRY | LOCK_CHOICE_REBOOT_NOW | LOCK_CHOICE_REBOOT_AT_BOOT,
};

// The question's decorations: a title, a close box and a border.
inline constexpr FXuint lockQuestionDecorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_CLOSE | FX::DECOR_BORDER;

// What the question's dialog answers.
enum : FXint {
  LOCK_ANSWER_CHOOSE_OTHER = 0,  // also: closed
  LOCK_ANSWER_RETRY = 1,
  LOCK_ANSWER_DISMOUNT = 2,
  LOCK_ANSWER_REBOOT = 3,
};
