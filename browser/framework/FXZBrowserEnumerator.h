// Walks the children of one item.  Made by FXZBrowser::createEnumerator
// before the first child; the caller deletes it:
//
//   for (e->next(); e->hasCurrent(); e->next()) use(e->current());
#pragma once

#include "browser/framework/FXZBrowserObject.h"

class FXZBrowserItem;

class FXZBrowserEnumerator : public FXZBrowserObject {
 public:
  ~FXZBrowserEnumerator() override;

  // Moves to the next child (the first one, the first time).
  virtual void next() = 0;
  virtual bool hasCurrent() const = 0;
  // The child it stands on, borrowed until the next call of next.
  virtual FXZBrowserItem* current() = 0;
};
