// The editor's About box: the product's name with the registered sign,
// version 6.0, build 360, and the maker's web address as a link the box
// opens when it is clicked.
#pragma once

namespace FX {
class FXIcon;
class FXWindow;
}  // namespace FX

inline constexpr int qv_version_major = 6;
inline constexpr int qv_version_minor = 0;
inline constexpr int qv_build_number = 360;

void qv_showAbout(FX::FXWindow* owner, FX::FXIcon* icon);
