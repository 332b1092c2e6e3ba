// The built-in busy strip, as pixels: twelve square clock faces whose hand
// turns a twelfth of a turn from one frame to the next.
#include "platform/dialogs/busy_animation.h"

#include <cmath>
#include <set>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

constexpr int width = busyAnimationFrames * busyAnimationFrameSize;

FXint red(FX::FXColor c) { return FXREDVAL(c); }
FXint green(FX::FXColor c) { return FXGREENVAL(c); }
FXint blue(FX::FXColor c) { return FXBLUEVAL(c); }
FXint alpha(FX::FXColor c) { return FXALPHAVAL(c); }

// Direction of the hand in a frame, in degrees clockwise from twelve
// o'clock: the centroid of the clearly blue pixels around the centre.
double handAngle(const std::vector<FX::FXColor>& pixels, int frame) {
  double sx = 0, sy = 0, n = 0;
  const double centre = busyAnimationFrameSize / 2.0;
  for (int y = 0; y < busyAnimationFrameSize; ++y) {
    for (int x = 0; x < busyAnimationFrameSize; ++x) {
      const FX::FXColor c = pixels[y * width + frame * busyAnimationFrameSize + x];
      if (alpha(c) < 200 || blue(c) < red(c) + 60) continue;
      sx += x + 0.5 - centre;
      sy += y + 0.5 - centre;
      n += 1;
    }
  }
  if (n == 0) return -1;
  double degrees = std::atan2(sx, -sy) * 180 / 3.14159265358979323846;
  return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

TEST(BusyAnimation, TwelveSquareFramesOfThirtyTwoPixels) {
  const std::vector<FX::FXColor> pixels = makeBusyAnimationPixels();
  EXPECT_EQ(busyAnimationFrames, 12);
  EXPECT_EQ(busyAnimationFrameSize, 32);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(384 * 32));
}

TEST(BusyAnimation, HandTurnsOneTwelfthPerFrame) {
  const std::vector<FX::FXColor> pixels = makeBusyAnimationPixels();
  for (int frame = 0; frame < busyAnimationFrames; ++frame) {
    const double angle = handAngle(pixels, frame);
    ASSERT_GE(angle, 0) << "no hand in frame " << frame;
    double off = std::fabs(angle - frame * 30.0);
    off = std::min(off, 360 - off);
    EXPECT_LT(off, 4.0) << "frame " << frame << " hand at " << angle;
  }
}

TEST(BusyAnimation, FramesDifferAndOnlyTheFaceIsOpaque) {
  const std::vector<FX::FXColor> pixels = makeBusyAnimationPixels();
  std::set<std::vector<FX::FXColor>> frames;
  for (int frame = 0; frame < busyAnimationFrames; ++frame) {
    std::vector<FX::FXColor> one;
    for (int y = 0; y < busyAnimationFrameSize; ++y)
      for (int x = 0; x < busyAnimationFrameSize; ++x)
        one.push_back(pixels[y * width + frame * busyAnimationFrameSize + x]);
    frames.insert(one);
    const int base = frame * busyAnimationFrameSize;
    // Corners are outside the face; the centre is on it.
    EXPECT_EQ(alpha(pixels[base]), 0);
    EXPECT_EQ(alpha(pixels[31 * width + base + 31]), 0);
    EXPECT_EQ(alpha(pixels[16 * width + base + 16]), 255);
  }
  EXPECT_EQ(frames.size(), static_cast<std::size_t>(busyAnimationFrames));
  // Colour multiplied by alpha: no channel above the alpha.
  for (const FX::FXColor c : pixels) {
    ASSERT_LE(red(c), alpha(c));
    ASSERT_LE(green(c), alpha(c));
    ASSERT_LE(blue(c), alpha(c));
  }
}
