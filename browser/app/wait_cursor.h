// The toolkit's wait cursor is a nesting count without a way to read it.
// The engine's question boxes take it away while the user answers and put
// one level back afterwards when it was on, so they need to know.
#pragma once

#include "platform/fxtypes.h"

namespace FX {
class FXApp;
}

// How many beginWaitCursor calls are not yet ended.
FXuint waitCursorDepth(const FX::FXApp* app);
// Ends the wait cursor whatever its nesting; true when it was on.
bool endWaitCursorFully(FX::FXApp* app);
