// The toolkit's basic types, visible in the global namespace where the
// system's own classes live.  The toolkit's namespace itself stays closed
// (FX_NO_GLOBAL_NAMESPACE): only these plain typedefs are brought in, never
// classes whose names the system reuses.
#pragma once

// The toolkit's headers expect the C headers its own fx.h puts before them.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fxver.h>
#include <fxdefs.h>

using FX::FXbool;
using FX::FXchar;
using FX::FXdouble;
using FX::FXfloat;
using FX::FXint;
using FX::FXival;
using FX::FXlong;
using FX::FXshort;
using FX::FXuchar;
using FX::FXuint;
using FX::FXulong;
using FX::FXushort;
using FX::FXuval;
