#include "browser/app/wait_cursor.h"

#include <fx.h>

namespace {

// The toolkit keeps the count in a private member.  An explicit template
// instantiation may name a private member, which hands its pointer out here;
// naming it with another type fails the build.
struct WaitCount {
  using type = FXuint FX::FXApp::*;
  friend type waitCountMember(WaitCount);
};

template <class Tag, typename Tag::type Member>
struct ExposeMember {
  friend typename Tag::type waitCountMember(Tag) { return Member; }
};

template struct ExposeMember<WaitCount, &FX::FXApp::waitCount>;

}  // namespace

FXuint waitCursorDepth(const FX::FXApp* app) { return app ? app->*waitCountMember(WaitCount{}) : 0; }

bool endWaitCursorFully(FX::FXApp* app) {
  if (!app) return false;
  const FXuint depth = waitCursorDepth(app);
  for (FXuint i = 0; i < depth; ++i) app->endWaitCursor();
  return depth != 0;
}
