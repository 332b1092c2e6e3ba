// The software side of drawing images with alpha: the per-pixel blend
// formulas and the error-carrying reduction of the result to what a 16-bit
// or a palette display can show.  Pure functions over 32-bit pixel buffers,
// so that they can be checked without a display.
//
// Pixels are toolkit colours: red in the lowest byte, then green, blue and
// alpha in the highest byte.  Source pixels of an alpha image carry their
// colour already multiplied by their alpha.
#pragma once

#include "platform/fxtypes.h"

using FX::FXColor;

// The four option bytes handed to the blending image draw.
struct FXZBlendOptions {
  FXuchar blend = 1;          // non-zero: compose onto the destination; zero: onto the background colour
  FXuchar constantAlpha = 0;  // non-zero: `alpha` for every pixel instead of each pixel's own
  FXuchar dither = 0;         // non-zero: carry the rounding error on 16-bit and palette displays
  FXuchar alpha = 255;        // the alpha used with constantAlpha
};

// What one blend needs besides the two pixels.
struct FXZBlendInputs {
  FXZBlendOptions options;
  bool foregroundAlpha = false;  // the image is an alpha mask painted in `foreground`
  FXColor foreground = 0;
  FXColor background = 0;
};

// The colour of one destination pixel after drawing one source pixel over
// it.  The result is opaque.  `destination` is only looked at when the blend
// byte is set; otherwise the background colour stands in for it.
FXColor fxBlendPixel(FXColor source, FXColor destination, const FXZBlendInputs& in);

// Blends a w x h block of source pixels onto a block of destination pixels
// (row lengths in pixels).
void fxBlendBlock(FXColor* destination, FXint destinationStride, const FXColor* source, FXint sourceStride, FXint w,
                  FXint h, const FXZBlendInputs& in);

// Multiplies each pixel's colour by its alpha, as alpha images keep them.
void fxPremultiplyAlpha(FXColor* pixels, FXint count);

// Cuts each channel to its number of significant bits (5, 6, 5 on a 16-bit
// display), carrying half of the cut-off error to the next pixel to the
// right and the other half to the same pixel of the next row.
void fxDitherTruncate(FXColor* pixels, FXint w, FXint h, FXint stride, FXint redBits, FXint greenBits, FXint blueBits);

// Replaces each pixel by the nearest colour of a palette that is a cube of
// evenly spaced levels per channel (the levels of a palette display's
// colour cube), carrying the error the same way.
void fxDitherToLevels(FXColor* pixels, FXint w, FXint h, FXint stride, FXint redLevels, FXint greenLevels,
                      FXint blueLevels);

// The nearest of `levels` evenly spaced values 0 .. 255.
FXint fxNearestLevel(FXint value, FXint levels);
