// How one line of the disk map shares its width: the disk's head keeps its
// own width, and the region blocks share the rest by their sector counts,
// each keeping a minimum of its own; the last block takes what is left, so
// the line always ends at its right edge.
#pragma once

#include "platform/fxtypes.h"

#include <vector>

// The narrowest a region block is, and what every block but one reserves.
inline constexpr FXint diskMapBlockMinimum = 24;

// The widths of the region blocks of a line `lineWidth` wide whose head is
// `headWidth` wide (negative: the line has no head), for regions of these
// weights (sector counts), in order.  Every block but the last gets
// int(weight * share + 24), share = (free - reserve) / sum of weights, the
// reserve being 24 for every element of the line but one; the last gets
// the rest.  All weights 0 give every block but the last its minimum.
std::vector<FXint> fxDiskLineWidths(FXint lineWidth, FXint headWidth, const std::vector<FXulong>& weights);
