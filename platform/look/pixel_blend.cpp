/*
 * Composes source pixels onto destination pixels with a constant or a per-pixel alpha,
 * premultiplies colours by alpha, and reduces pixels to fewer bits or to evenly spaced levels per
 * channel. fxDitherTruncate and fxDitherToLevels share one error-carrying walk and differ only in
 * the reduction they hand it. fxBlendBlock applies fxBlendPixel in place, row by row.
 */
#include "platform/look/pixel_blend.h"

#include <algorithm>
#include <vector>

namespace {

FXint channel(FXColor c, int k) {
  switch (k) {
    case 0: return FXREDVAL(c);
    case 1: return FXGREENVAL(c);
    default: return FXBLUEVAL(c);
  }
}

// Caps each channel at 255 but not at 0; the blend sums passed here are never negative.
FXColor opaque(FXint r, FXint g, FXint b) { return FXRGBA(std::min(r, 255), std::min(g, 255), std::min(b, 255), 255); }

FXint clampByte(FXint v) { return std::clamp(v, 0, 255); }

// Walks the block row by row, reducing each channel with `reduce` (value ->
// shown value) and carrying the difference: half to the right neighbour,
// the rest to the pixel below.
template <typename Reduce>
void ditherBlock(FXColor* pixels, FXint w, FXint h, FXint stride, Reduce reduce) {
  if (w <= 0 || h <= 0) return;
  // Carried errors for the current row, three per column; each row fills nextBelow for the next
  // row and swaps it in, while the rightward carry restarts at zero on every row.
  std::vector<FXint> below(static_cast<std::size_t>(w) * 3, 0);
  for (FXint y = 0; y < h; ++y) {
    FXColor* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    FXint right[3] = {0, 0, 0};
    std::vector<FXint> nextBelow(below.size(), 0);
    for (FXint x = 0; x < w; ++x) {
      FXint shown[3];
      for (int k = 0; k < 3; ++k) {
        // Clamping the wanted value to 0..255 keeps every carried error within -255..255, however
        // much builds up.
        const FXint wanted = clampByte(channel(row[x], k) + right[k] + below[x * 3 + k]);
        shown[k] = reduce(wanted, k);
        const FXint error = wanted - shown[k];
        // Division truncates toward zero, so an odd error sends the larger half below: 5 gives 2
        // right and 3 below, -5 gives -2 and -3.
        right[k] = error / 2;
        nextBelow[x * 3 + k] = error - error / 2;
      }
      // Alpha is kept; only the colour channels are reduced.
      row[x] = FXRGBA(shown[0], shown[1], shown[2], FXALPHAVAL(row[x]));
    }
    below.swap(nextBelow);
  }
}

}  // namespace

FXColor fxBlendPixel(FXColor source, FXColor destination, const FXZBlendInputs& in) {
  // Without the blend byte the background colour takes the destination's place in every formula
  // below.
  const FXColor d = in.options.blend ? destination : in.background;
  if (in.options.constantAlpha) {
    const FXint a = in.options.alpha;
    FXint out[3];
    // Divides by 256: a = 128, source 200 and destination 100 give (25600 + 12700) / 256 = 149.
    for (int k = 0; k < 3; ++k) out[k] = (channel(source, k) * a + channel(d, k) * (255 - a)) / 256;
    return opaque(out[0], out[1], out[2]);
  }
  const FXint a = FXALPHAVAL(source);
  // A transparent pixel leaves the destination as it is, or gives the background with full alpha.
  if (a == 0) return in.options.blend ? destination : (in.background | FXRGBA(0, 0, 0, 255));
  if (a == 255) return (in.foregroundAlpha ? in.foreground : source) | FXRGBA(0, 0, 0, 255);
  FXint out[3];
  for (int k = 0; k < 3; ++k) {
    // A mask weights the foreground by the pixel's alpha; otherwise the source is premultiplied,
    // so only the destination is scaled: source 100 at a = 128 over 200 gives 100 + 200 * 127 /
    // 256 = 199.
    if (in.foregroundAlpha)
      out[k] = (channel(d, k) * (255 - a) + channel(in.foreground, k) * a) / 256;
    else
      out[k] = channel(source, k) + channel(d, k) * (255 - a) / 256;
  }
  return opaque(out[0], out[1], out[2]);
}

void fxBlendBlock(FXColor* destination, FXint destinationStride, const FXColor* source, FXint sourceStride, FXint w,
                  FXint h, const FXZBlendInputs& in) {
  for (FXint y = 0; y < h; ++y) {
    FXColor* d = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
    const FXColor* s = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
    for (FXint x = 0; x < w; ++x) d[x] = fxBlendPixel(s[x], d[x], in);
  }
}

void fxPremultiplyAlpha(FXColor* pixels, FXint count) {
  for (FXint i = 0; i < count; ++i) {
    const FXint a = FXALPHAVAL(pixels[i]);
    if (a == 255) continue;
    // Rounds to nearest: c = 200 and a = 128 give (25600 + 127) / 255 = 100; alpha 0 makes the
    // colour black.
    auto mul = [a](FXint c) { return (c * a + 127) / 255; };
    pixels[i] = FXRGBA(mul(FXREDVAL(pixels[i])), mul(FXGREENVAL(pixels[i])), mul(FXBLUEVAL(pixels[i])), a);
  }
}

FXint fxNearestLevel(FXint value, FXint levels) {
  if (levels < 2) return 0;
  // Rounds to the nearest step, then maps it back to 0..255: 6 levels and value 100 give (500 +
  // 127) / 255 = 2, then 2 * 255 / 5 = 102.
  const FXint step = (clampByte(value) * (levels - 1) + 127) / 255;
  return step * 255 / (levels - 1);
}

void fxDitherTruncate(FXColor* pixels, FXint w, FXint h, FXint stride, FXint redBits, FXint greenBits, FXint blueBits) {
  const FXint bits[3] = {redBits, greenBits, blueBits};
  FXint keep[3];
  for (int k = 0; k < 3; ++k) {
    const FXint b = std::clamp(bits[k], 0, 8);
    // Keeps the top b bits: 5 bits give 0xF8, 8 give 0xFF, 0 give 0, so the whole channel is
    // carried as error.
    keep[k] = (0xFF << (8 - b)) & 0xFF;
  }
  // Masking only lowers a value, so the error carried here is never negative.
  ditherBlock(pixels, w, h, stride, [&keep](FXint value, int k) { return value & keep[k]; });
}

void fxDitherToLevels(FXColor* pixels, FXint w, FXint h, FXint stride, FXint redLevels, FXint greenLevels,
                      FXint blueLevels) {
  const FXint levels[3] = {redLevels, greenLevels, blueLevels};
  ditherBlock(pixels, w, h, stride, [&levels](FXint value, int k) { return fxNearestLevel(value, levels[k]); });
}
