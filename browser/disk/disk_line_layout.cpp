/*
 * Gives the region blocks their share of the line after reserving a minimum width for every
 * element; the last block absorbs the rounding.
 */
#include "browser/disk/disk_line_layout.h"

#include <algorithm>
#include <numeric>

std::vector<FXint> fxDiskLineWidths(FXint lineWidth, FXint headWidth, const std::vector<FXulong>& weights) {
  std::vector<FXint> widths(weights.size(), 0);
  if (weights.empty()) return widths;
  const bool head = headWidth >= 0;
  const FXint start = head ? headWidth : 0;
  const FXint free = lineWidth - start;
  const FXint elements = static_cast<FXint>(weights.size()) + (head ? 1 : 0);
  const FXulong sum = std::accumulate(weights.begin(), weights.end(), FXulong(0));
  // The head counts as an element of the line, so a line with a head reserves one more minimum
  // than one without.
  const double reserve = static_cast<double>(elements - 1) * diskMapBlockMinimum;
  // A line narrower than its blocks' minimum gives them their minimum; a
  // line of weightless regions shares nothing.
  const double share = sum > 0 ? std::max(0.0, (free - reserve) / static_cast<double>(sum)) : 0.0;
  FXint x = start;
  for (size_t i = 0; i + 1 < weights.size(); ++i) {
    widths[i] = static_cast<FXint>(static_cast<double>(weights[i]) * share + diskMapBlockMinimum);
    x += widths[i];
  }
  // Example: lineWidth 300, headWidth 60, weights {1, 3}. free is 240, reserve 48, share (240 -
  // 48) / 4 = 48. The first block gets 72 and x becomes 132. The last block gets 168.
  widths.back() = lineWidth - x;
  return widths;
}
