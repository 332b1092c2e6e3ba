// The root of what a browser hands around: items and the enumerators that
// walk an item's children.  Both are owned by whoever made them and deleted
// through this base.
#pragma once

class FXZBrowserObject {
 public:
  virtual ~FXZBrowserObject();

 protected:
  FXZBrowserObject() = default;
  FXZBrowserObject(const FXZBrowserObject&) = default;
  FXZBrowserObject& operator=(const FXZBrowserObject&) = default;
};
