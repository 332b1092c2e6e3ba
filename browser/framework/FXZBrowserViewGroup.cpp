/*
 * A group is a container placed straight on the view's root container, keeping the group key it
 * was made for.
 */
#include "browser/framework/FXZBrowserViewGroup.h"

#include "browser/framework/FXZBrowserView.h"

FXIMPLEMENT(FXZBrowserViewGroup, FXZContainer, nullptr, 0)

FXZBrowserViewGroup::FXZBrowserViewGroup() = default;

FXZBrowserViewGroup::FXZBrowserViewGroup(FXZBrowserView* view, FXint k) : FXZContainer(view), key(k) {}

FXZBrowserViewGroup::~FXZBrowserViewGroup() = default;
