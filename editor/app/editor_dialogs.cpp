#include "editor/app/editor_dialogs.h"

qv_editor_dialogs& qv_editorDialogs() {
  static qv_editor_dialogs dialogs;
  return dialogs;
}
