// Image options the system's drawing adds to the toolkit's.  The toolkit's
// images keep every option bit handed to their constructor, so these live
// in bits above the toolkit's own (which end with IMAGE_ALPHAGUESS): give
// them when the image is made.
#pragma once

#include "platform/fxtypes.h"

#include <FXImage.h>
#include <fxdefs.h>

enum : FXuint {
  // The image carries per-pixel alpha: its client-side pixels are kept
  // (IMAGE_KEEP) with the colour already multiplied by alpha, and drawing it
  // blends it onto what is below.
  IMAGE_ALPHA = FX::IMAGE_ALPHAGUESS << 1,
  // An alpha image that is a mask: where it is opaque the drawing
  // context's foreground colour is drawn, elsewhere that colour blends in
  // by the image's alpha.
  IMAGE_ALPHA_FOREGROUND = FX::IMAGE_ALPHAGUESS << 2,
};

// The toolkit's options keep their meaning for alpha images:
//   FX::IMAGE_OPAQUE  blend over the drawing context's background colour
//                     instead of over the destination;
//   FX::IMAGE_NEAREST no dithering on 16-bit and palette displays.
