#include "editor/dialogs/fx_file_dlg.h"

#include "editor/core/block_files.h"
#include "editor/core/field_numbers.h"
#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_widgets.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

FXDEFMAP(fx_file_dlg) fx_file_dlgMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, fx_file_dlg::ID_FILE_NAME, fx_file_dlg::onChangedFileName),
    FXMAPFUNC(FX::SEL_COMMAND, fx_file_dlg::ID_BROWSE, fx_file_dlg::onCmdBrowse),
    FXMAPFUNC(FX::SEL_CHANGED, fx_file_dlg::ID_OFFSET, fx_file_dlg::onChangedOffset),
    FXMAPFUNC(FX::SEL_CHANGED, fx_file_dlg::ID_SIZE, fx_file_dlg::onChangedSize),
    FXMAPFUNC(FX::SEL_UPDATE, fx_file_dlg::ID_SIZE, fx_file_dlg::onUpdSize),
    FXMAPFUNC(FX::SEL_UPDATE, FX::FXDialogBox::ID_ACCEPT, fx_file_dlg::onUpdOk),
    FXMAPFUNC(FX::SEL_COMMAND, fx_file_dlg::ID_FILE_NAME, fx_file_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, fx_file_dlg::ID_OFFSET, fx_file_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, fx_file_dlg::ID_SIZE, fx_file_dlg::onCmdEnter),
    FXMAPFUNC(FX::SEL_COMMAND, fx_file_dlg::ID_HELP, fx_file_dlg::onCmdHelp),
};

FXIMPLEMENT(fx_file_dlg, FXZDialog, fx_file_dlgMap, ARRAYNUMBER(fx_file_dlgMap))

namespace {

constexpr FXint name_columns = 20;
constexpr FXint number_columns = 10;
// A file's length, shown in read mode, may have up to 20 digits: a field
// that cut its first digits off would show another size.
constexpr FXint size_columns = 20;
// A field's command is its Return only, so that a field losing the focus
// as the dialog closes never answers for OK.
constexpr FXuint field_options = FXuint(FX::TEXTFIELD_NORMAL) | FX::TEXTFIELD_ENTER_ONLY;
constexpr FXint button_spacing = 10;
constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE;

FXString textOf(FX::FXTextField* field) { return fromFox(field->getText()); }

// Sets the text only when it differs, so that an update leaves the
// field's cursor and selection alone.
void showText(FX::FXTextField* field, const FXString& text) {
  const FX::FXString shown = toFox(text);
  if (field->getText() != shown) field->setText(shown);
}

}  // namespace

fx_file_dlg::fx_file_dlg(int m, FX::FXWindow* owner, file_block_params* p)
    : FXZDialog(qv_dialogOwner(owner),
                toFox(catalogString(m == MODE_WRITE ? MSG_WRITE_TO_FILE_TITLE : MSG_READ_FROM_FILE_TITLE)),
                dialog_decorations, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4),
      mode_(m),
      params(p) {
  FX::FXMatrix* grid = qv_makeMatrix(this, 3);
  qv_makeLabel(grid, catalogString(MSG_FILE_NAME));
  fileName = qv_makeTextField(grid, name_columns, this, ID_FILE_NAME, field_options);
  browse =
      qv_makeButton(grid, catalogString(MSG_BROWSE), this, ID_BROWSE, FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_FILL_X);
  qv_makeLabel(grid, catalogString(MSG_OFFSET_IN_FILE));
  offset = qv_makeTextField(grid, number_columns, this, ID_OFFSET, field_options);
  new FXZPlainWindow(grid, 0, 0, 0, 1, 1);
  qv_makeLabel(grid, catalogString(MSG_SIZE));
  size = qv_makeTextField(grid, size_columns, this, ID_SIZE, field_options);
  new FXZPlainWindow(grid, 0, 0, 0, 1, 1);
  ok = qv_makeOkCancelHelp(this, this, button_spacing, ID_HELP, 0);

  showText(fileName, params->fileName);
  showText(offset, qv_decimalText(params->fileOffset));
  showText(size, qv_decimalText(params->size));
}

fx_file_dlg::fx_file_dlg(FX::FXWindow* owner, file_block_params* p, uint32_t blockSize)
    : fx_file_dlg(MODE_WRITE, owner, p) {
  params->size = blockSize;
  showText(size, qv_decimalText(blockSize));
}

fx_file_dlg::fx_file_dlg(FX::FXWindow* owner, file_block_params* p) : fx_file_dlg(MODE_READ, owner, p) {
  followFile();
  showText(size, qv_decimalText(params->size));
}

void fx_file_dlg::create() {
  FXZDialog::create();
  fileName->setFocus();
  // The field's focus took the default from OK, which it keeps.
  ok->setDefault(TRUE);
  showOk();
}

bool fx_file_dlg::followFile() const {
  params->size = 0;
  uint64_t length = 0;
  if (params->fileName.isEmpty() || !qv_blockFileLength(params->fileName, &length)) return false;
  params->size = length;
  return true;
}

bool fx_file_dlg::acceptable() const {
  if (params->size == 0 || params->fileName.isEmpty() || !offsetValid || !sizeValid) return false;
  return mode_ == MODE_WRITE || qv_blockFileLength(params->fileName, nullptr);
}

long fx_file_dlg::onChangedFileName(FX::FXObject*, FX::FXSelector, void*) {
  params->fileName = textOf(fileName);
  if (mode_ == MODE_READ) {
    followFile();
    showText(size, qv_decimalText(params->size));
  }
  showOk();
  return 1;
}

long fx_file_dlg::onCmdBrowse(FX::FXObject*, FX::FXSelector, void*) {
  FXString path = params->fileName;
  const FXuint flags = mode_ == MODE_WRITE ? FILEDIALOG_SAVE : FILEDIALOG_MUST_EXIST;
  if (!showFileDialog(this, path, catalogString(MSG_ALL_FILES), flags)) return 1;
  params->fileName = path;
  showText(fileName, path);
  showOk();
  return 1;
}

long fx_file_dlg::onChangedOffset(FX::FXObject*, FX::FXSelector, void*) {
  uint64_t value = 0;
  const bool parsed = qv_acceptNumber(textOf(offset), 0, &value);
  offsetValid = parsed && value <= 0xFFFFFFFFull;
  if (parsed) params->fileOffset = uint32_t(value);
  showOk();
  return 1;
}

long fx_file_dlg::onChangedSize(FX::FXObject*, FX::FXSelector, void*) {
  // In read mode what is typed gives way to the file's length at once.
  if (mode_ == MODE_READ) {
    followFile();
    showText(size, qv_decimalText(params->size));
    showOk();
    return 1;
  }
  uint64_t value = 0;
  const bool parsed = qv_acceptNumber(textOf(size), 0, &value);
  sizeValid = parsed && value <= 0xFFFFFFFFull;
  if (parsed) params->size = value;
  showOk();
  return 1;
}

// In read mode the size is the file's, whatever was typed; in write mode
// the field is left alone while the user types into it.
long fx_file_dlg::onUpdSize(FX::FXObject*, FX::FXSelector, void*) {
  if (mode_ == MODE_READ) {
    followFile();
    sizeValid = true;
  } else if (size->hasFocus()) {
    return 1;
  }
  showText(size, qv_decimalText(params->size));
  return 1;
}

// OK follows every change at once, and the update passes (a file may come
// or go meanwhile).
void fx_file_dlg::showOk() {
  if (!ok) return;
  if (acceptable())
    ok->enable();
  else
    ok->disable();
}

long fx_file_dlg::onUpdOk(FX::FXObject* sender, FX::FXSelector, void*) {
  if (sender)
    sender->handle(this, FXSEL(FX::SEL_COMMAND, acceptable() ? FX::FXWindow::ID_ENABLE : FX::FXWindow::ID_DISABLE),
                   nullptr);
  return 1;
}

long fx_file_dlg::onCmdEnter(FX::FXObject*, FX::FXSelector, void*) {
  if (acceptable()) qv_acceptOnEnter(this, ok);
  return 1;
}

long fx_file_dlg::onCmdHelp(FX::FXObject*, FX::FXSelector, void*) {
  qv_showHelp(this, mode_ == MODE_WRITE ? HELP_KIND_WRITE_BLOCK : HELP_KIND_READ_BLOCK);
  return 1;
}
