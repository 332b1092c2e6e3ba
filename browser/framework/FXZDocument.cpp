#include "browser/framework/FXZDocument.h"

#include <algorithm>

FXDEFMAP(FXZDocument) FXZDocumentMap[] = {
    FXMAPFUNC(SEL_ATTACH, 0, FXZDocument::onAttach),
    FXMAPFUNC(SEL_DETACH, 0, FXZDocument::onDetach),
};

FXIMPLEMENT(FXZDocument, FX::FXDocument, FXZDocumentMap, ARRAYNUMBER(FXZDocumentMap))

FXZDocument::FXZDocument() = default;

FXZDocument::~FXZDocument() {
  // A view may outlive its document (a dialog deletes its model before the
  // toolkit deletes its child windows): tell each one.
  const std::vector<FX::FXObject*> attached = std::move(views);
  views.clear();
  for (FX::FXObject* view : attached) view->handle(this, FXSEL(SEL_DETACH, 0), nullptr);
}

long FXZDocument::notifyViews(FXuint type, void* data) {
  // A view may detach while it is told (its handler destroys it).
  const std::vector<FX::FXObject*> now = views;
  for (FX::FXObject* view : now) {
    if (std::find(views.begin(), views.end(), view) == views.end()) continue;
    view->handle(this, FXSEL(type, ID_DOCUMENT_NOTIFY), data);
  }
  return 0;
}

long FXZDocument::onAttach(FX::FXObject* sender, FX::FXSelector, void*) {
  if (sender && std::find(views.begin(), views.end(), sender) == views.end()) views.push_back(sender);
  return 0;
}

long FXZDocument::onDetach(FX::FXObject* sender, FX::FXSelector, void*) {
  views.erase(std::remove(views.begin(), views.end(), sender), views.end());
  return 0;
}
