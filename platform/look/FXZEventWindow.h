// A window wrapper that tells the class above it about every message it
// handled, so that themed widgets can repaint on hover, focus and press
// without a message map of their own (their class records' handle is the
// one the toolkit's macros make).
#pragma once

#include "platform/look/FXZWindow.h"

template <class Base>
class FXZEventWindow : public FXZWindow<Base> {
  using Wrapper = FXZWindow<Base>;

 protected:
  FXZEventWindow() = default;
  // After the toolkit (and the system's additions) handled a message.
  virtual void afterEvent(FXuint type) {}

 public:
  template <class A0, class... Args>
  explicit FXZEventWindow(A0&& a0, Args&&... args) : Wrapper(std::forward<A0>(a0), std::forward<Args>(args)...) {}

  long handle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    const long r = Wrapper::handle(sender, sel, ptr);
    afterEvent(FXSELTYPE(sel));
    return r;
  }
};

// Whether a message of `type` changes what a hover-aware look shows.
inline bool fxIsHoverEvent(FXuint type) { return type == FX::SEL_ENTER || type == FX::SEL_LEAVE; }
