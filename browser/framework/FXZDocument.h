// A document: a model that windows show.  Views attach themselves when they
// are created and detach when they are destroyed; the document tells every
// attached view about changes with notifyViews.
#pragma once

#include "platform/fxtypes.h"
#include "platform/look/FXZWindow.h"

#include <vector>

#include <fx.h>

// Selector types of documents and their views, in a block of their own
// above the platform's added selector types (SEL_DISPLAYCHANGED ...).
enum : FXuint {
  // Sent with id 0 by a view to its document: attach the sender.
  SEL_ATTACH = FX::SEL_LAST + 32,
  // Sent with id 0 by a view to its document: detach the sender.  A
  // document that goes away sends it to every view still attached, with
  // itself as the sender, so that no view keeps a dangling document.
  SEL_DETACH,
};
static_assert(static_cast<FXuint>(SEL_ATTACH) > static_cast<FXuint>(SEL_MODALCHANGED),
              "above the platform's selector types");

class FXZDocument : public FX::FXDocument {
  FXDECLARE(FXZDocument)
 public:
  // The id of every notification a document sends its views.
  static constexpr FXuint ID_DOCUMENT_NOTIFY = FXZWindowHooks::ID_DOCUMENT_NOTIFY;

  FXZDocument();
  ~FXZDocument() override;

  // Sends FXSEL(type, ID_DOCUMENT_NOTIFY) with `data` to every attached view,
  // in the order they attached.  Returns 0.
  long notifyViews(FXuint type, void* data);

  const std::vector<FX::FXObject*>& getViews() const { return views; }

  long onAttach(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onDetach(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 private:
  FXZDocument(const FXZDocument&) = delete;
  FXZDocument& operator=(const FXZDocument&) = delete;

  std::vector<FX::FXObject*> views;
};
