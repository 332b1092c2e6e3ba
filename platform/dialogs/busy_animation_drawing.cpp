#include "platform/dialogs/busy_animation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int subSamples = 4;  // per axis, per pixel
constexpr double pi = 3.14159265358979323846;

// The clock face, in a frame's coordinates (pixel x covers [x, x + 1)).
constexpr double centre = busyAnimationFrameSize / 2.0;
constexpr double rimOuter = 15.0;
constexpr double rimInner = 13.0;
constexpr double tickInner = 10.5;
constexpr double tickOuter = 12.3;
constexpr double tickWidth = 1.3;
constexpr double handLength = 10.0;
constexpr double handWidth = 2.6;
constexpr double hubRadius = 2.2;

struct Rgb {
  int r, g, b;
};
constexpr Rgb faceColour{250, 250, 246};
constexpr Rgb rimColour{72, 76, 84};
constexpr Rgb tickColour{128, 132, 140};
constexpr Rgb handColour{32, 96, 192};
constexpr Rgb hubColour{40, 44, 52};

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

// Direction of a clock position: 0 is twelve o'clock, turning clockwise
// (screen y grows downward).
void clockDirection(double turns, double& x, double& y) {
  const double angle = turns * 2 * pi;
  x = std::sin(angle);
  y = -std::cos(angle);
}

// What a sample point shows under the hand, the same in every frame.
struct FaceSample {
  double x, y;
  bool inside;  // within the rim's outer edge
  bool hub;     // the hub covers the hand
  Rgb colour;   // the rim, a tick or the face
};

FaceSample sampleFace(double x, double y) {
  FaceSample s{x, y, false, false, faceColour};
  const double dx = x - centre, dy = y - centre;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r > rimOuter) return s;
  s.inside = true;
  if (r <= hubRadius) {
    s.hub = true;
    s.colour = hubColour;
    return s;
  }
  if (r >= rimInner) {
    s.colour = rimColour;
    return s;
  }
  for (int tick = 0; tick < 12; ++tick) {
    double tx, ty;
    clockDirection(tick / 12.0, tx, ty);
    if (distanceToSegment(x, y, centre + tx * tickInner, centre + ty * tickInner, centre + tx * tickOuter,
                          centre + ty * tickOuter) <= tickWidth / 2) {
      s.colour = tickColour;
      return s;
    }
  }
  return s;
}

// The colour of the topmost part at one sample point of a frame whose hand
// points along (hx, hy), or false outside the face.  Above everything but
// the hub lies the hand.
bool sampleFrame(const FaceSample& s, double hx, double hy, Rgb& out) {
  if (!s.inside) return false;
  if (!s.hub && distanceToSegment(s.x, s.y, centre, centre, centre + hx * handLength, centre + hy * handLength) <=
                    handWidth / 2) {
    out = handColour;
    return true;
  }
  out = s.colour;
  return true;
}

}  // namespace

std::vector<FX::FXColor> makeBusyAnimationPixels() {
  const int size = busyAnimationFrameSize;
  const int width = size * busyAnimationFrames;
  std::vector<FX::FXColor> pixels(static_cast<std::size_t>(width) * size, 0);
  constexpr int samples = subSamples * subSamples;
  // The face under the hand is the same in every frame: it is sampled once.
  std::vector<FaceSample> face;
  face.reserve(static_cast<std::size_t>(size) * size * samples);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int sy = 0; sy < subSamples; ++sy)
        for (int sx = 0; sx < subSamples; ++sx)
          face.push_back(sampleFace(x + (sx + 0.5) / subSamples, y + (sy + 0.5) / subSamples));
  for (int frame = 0; frame < busyAnimationFrames; ++frame) {
    double hx, hy;
    clockDirection(static_cast<double>(frame) / busyAnimationFrames, hx, hy);
    const FaceSample* sample = face.data();
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Every part is opaque: averaging the samples (uncovered ones as
        // transparent black) gives the colour already multiplied by alpha.
        int r = 0, g = 0, b = 0, covered = 0;
        for (int i = 0; i < samples; ++i, ++sample) {
          Rgb c;
          if (!sampleFrame(*sample, hx, hy, c)) continue;
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
        const int a = (covered * 255 + samples / 2) / samples;
        pixels[static_cast<std::size_t>(y) * width + frame * size + x] =
            FXRGBA((r + samples / 2) / samples, (g + samples / 2) / samples, (b + samples / 2) / samples, a);
      }
    }
  }
  return pixels;
}
