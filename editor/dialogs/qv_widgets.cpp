/*
 * Builds the dialogs' labels, grids, frames, text fields, buttons and menu entries with the
 * paddings fixed in the constants below, so every caller gets the same spacing from one factory
 * call. The factories whose names end in Target go through aimed, which sets the target and
 * message and enables the window. qv_makeOkCancelHelp builds on qv_makeButtonRow, which builds on
 * qv_makeButton, and takes its button texts from the message catalog. The last helpers read
 * application state: the Return-to-accept path, the repaint after a dialog closes, the owner
 * window, the focus window's clipboard types, and window positions.
 */
#include "editor/dialogs/qv_widgets.h"

#include "editor/dialogs/qv_toolbar_button.h"
#include "platform/app/png_images.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/FXMenuTitle.h"
#include "platform/look/FXZWindow.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

namespace {

using FXZMatrix = FXZComposite<FX::FXMatrix>;
using FXZTextField = FXZWindow<FX::FXTextField>;

// label_pad is the padding on each side of labels, text fields and tool-bar buttons; frame_pad and
// frame_spacing serve the grids and frames.
constexpr FXint label_pad = 2;
constexpr FXint frame_pad = 4;
constexpr FXint frame_spacing = 4;
// Buttons get wide horizontal padding (30 each side) and thin vertical padding; button_row_top is
// the gap above a button row.
constexpr FXint button_pad_x = 30;
constexpr FXint button_pad_y = 2;
constexpr FXint button_row_top = 10;

// Points a window that has just been made at target with message and enables it, then returns the
// same pointer, so it can wrap a constructor call.
template <class Window>
Window* aimed(Window* window, FX::FXObject* target, FX::FXSelector message) {
  window->setTarget(target);
  window->setSelector(message);
  window->enable();
  return window;
}

}  // namespace

FXLabel* qv_makeLabel(FX::FXComposite* parent, const FXString& text) {
  return new FXLabel(parent, text, nullptr, FX::ICON_BEFORE_TEXT, 0, 0, 0, 0, label_pad, label_pad, label_pad,
                     label_pad);
}

// The 8-bit text is widened as US-ASCII and then passed to the FXString overload, so both
// overloads share one padding.
FXLabel* qv_makeLabel(FX::FXComposite* parent, const char* text) {
  FXString wide;
  wide.assignNarrowString(text, "US-ASCII");
  return qv_makeLabel(parent, wide);
}

// Unlike qv_makeLabel, the caller picks the options; the target and message are set directly, not
// through aimed, so the label's enabled state is left as its constructor set it.
FXLabel* qv_makeLabelTarget(FX::FXComposite* parent, const FXString& text, FX::FXObject* target, FX::FXSelector message,
                            FXuint options) {
  auto* label = new FXLabel(parent, text, nullptr, options, 0, 0, 0, 0, label_pad, label_pad, label_pad, label_pad);
  label->setTarget(target);
  label->setSelector(message);
  return label;
}

FX::FXMatrix* qv_makeMatrix(FX::FXComposite* parent, FXint columns) {
  return new FXZMatrix(parent, columns, FX::MATRIX_BY_COLUMNS, 0, 0, 0, 0, frame_pad, frame_pad, frame_pad, frame_pad,
                       frame_spacing, frame_spacing);
}

FX::FXMatrix* qv_makeMatrixTarget(FX::FXComposite* parent, FXint columns, FX::FXObject* target,
                                  FX::FXSelector message) {
  return aimed(qv_makeMatrix(parent, columns), target, message);
}

FX::FXVerticalFrame* qv_makeVerticalTarget(FX::FXComposite* parent, FX::FXObject* target, FX::FXSelector message,
                                           FXuint options) {
  return aimed(new FXZVerticalFrame(parent, options, 0, 0, 0, 0, frame_pad, frame_pad, frame_pad, frame_pad,
                                    frame_spacing, frame_spacing),
               target, message);
}

// Zero padding on all four sides keeps the row flush with its parent's edges; only the spacing
// between children is kept.
FX::FXHorizontalFrame* qv_makeHorizontalFill(FX::FXComposite* parent) {
  return new FXZHorizontalFrame(parent, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, frame_spacing, frame_spacing);
}

FX::FXHorizontalFrame* qv_makeHorizontalTarget(FX::FXComposite* parent, FX::FXObject* target, FX::FXSelector message) {
  return aimed(qv_makeHorizontalFill(parent), target, message);
}

FX::FXTextField* qv_makeTextField(FX::FXComposite* parent, FXint columns, FX::FXObject* target, FX::FXSelector message,
                                  FXuint options) {
  return new FXZTextField(parent, columns, target, message, options, 0, 0, 0, 0, label_pad, label_pad, label_pad,
                          label_pad);
}

FXButton* qv_makeButton(FX::FXComposite* parent, const FXString& text, FX::FXObject* target, FX::FXSelector message,
                        FXuint options) {
  return new FXButton(parent, text, nullptr, target, message, options, 0, 0, 0, 0, button_pad_x, button_pad_x,
                      button_pad_y, button_pad_y);
}

FXButton* qv_makeButtonRow(FX::FXComposite* parent, FX::FXObject* target, FXint defaultIndex, FXint spacing,
                           FX::FXSelector id1, const FXString& text1, FX::FXSelector id2, const FXString& text2,
                           FX::FXSelector id3, const FXString& text3, FXuint extraOptions) {
  auto* row = new FXZHorizontalFrame(parent, FXuint(FX::LAYOUT_CENTER_X) | FX::PACK_UNIFORM_WIDTH, 0, 0, 0, 0, 0, 0,
                                     button_row_top, 0, spacing, spacing);
  // Parallel arrays let one loop build the three buttons in the order id1, id2, id3.
  const FX::FXSelector ids[] = {id1, id2, id3};
  const FXString* texts[] = {&text1, &text2, &text3};
  FXButton* chosen = nullptr;
  // A defaultIndex outside 0..2 makes no button the default; chosen then stays null, no button
  // takes the focus, and null is returned.
  for (FXint i = 0; i < 3; ++i) {
    FXuint options = FXuint(FX::FRAME_RAISED) | FX::FRAME_THICK | extraOptions;
    // Only one button may say it is the default: each one that does takes
    // the part when it is created.
    if (i == defaultIndex) options |= FXuint(FX::BUTTON_DEFAULT) | FX::BUTTON_INITIAL;
    FXButton* button = qv_makeButton(row, *texts[i], target, ids[i], options);
    if (i == defaultIndex) chosen = button;
  }
  if (chosen) chosen->setFocus();
  return chosen;
}

FXButton* qv_makeOkCancelHelp(FX::FXComposite* parent, FX::FXObject* target, FXint spacing, FX::FXSelector helpId,
                              FXuint extraOptions) {
  // Index 0 makes OK the default button, and OK is the button that is returned.
  return qv_makeButtonRow(parent, target, 0, spacing, FX::FXDialogBox::ID_ACCEPT, catalogString(MSG_DIALOG_OK),
                          FX::FXDialogBox::ID_CANCEL, catalogString(MSG_DIALOG_CANCEL), helpId, catalogString(MSG_HELP),
                          extraOptions);
}

FXButton* qv_addToolbarButton(FX::FXComposite* bar, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                              FX::FXSelector message) {
  return new qv_toolbar_button(bar, text, icon, target, message, label_pad);
}

FXMenuTitle* qv_addMenuTitle(FX::FXComposite* menuBar, const FXString& text, FX::FXPopup* pane) {
  return new FXMenuTitle(menuBar, text, nullptr, pane);
}

FXMenuCommand* qv_addMenuCommand(FX::FXComposite* pane, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                                 FX::FXSelector message) {
  return new FXMenuCommand(pane, text, icon, target, message);
}

FX::FXIcon* qv_makeIcon(FX::FXApp* app, const void* pngData, FXuint size) {
  return fxIconFromPng(app, pngData, size, 0, 0);
}

// Return does nothing while the dialog is hidden or OK is null or disabled; otherwise the dialog
// sends itself the same ID_ACCEPT command the OK button sends.
void qv_acceptOnEnter(FX::FXDialogBox* dialog, FX::FXWindow* ok) {
  if (dialog->shown() && ok && ok->isEnabled())
    dialog->handle(dialog, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT), nullptr);
}

void qv_repaintUncovered(FX::FXApp* app) {
  // The toolkit's repaint syncs with the server first and takes every
  // exposure it sent, then paints them all.
  if (app) app->repaint();
}

// A null owner falls back to the root window; with no application instance the result is null.
FX::FXWindow* qv_dialogOwner(FX::FXWindow* owner) {
  if (owner) return owner;
  FX::FXApp* app = FX::FXApp::instance();
  return app ? app->getRootWindow() : nullptr;
}

// Only the current focus window is asked, so the answer is about the widget that a Paste would
// reach.
bool qv_clipboardOffers(FX::FXDragType type) {
  FX::FXApp* app = FX::FXApp::instance();
  if (!app) return false;
  FX::FXWindow* focus = app->getFocusWindow();
  return focus && focus->offeredDNDType(FX::FROM_CLIPBOARD, type);
}

// The sums are added to the values already in *x and *y, which are not reset. If ancestor is not
// above window, the walk runs to the top and adds every position on the way.
void qv_offsetInAncestor(FXint* x, FXint* y, FX::FXWindow* window, FX::FXWindow* ancestor) {
  for (FX::FXWindow* w = window; w && w != ancestor; w = w->getParent()) {
    *x += w->getX();
    *y += w->getY();
  }
}
