// The widget factories of the editor's dialogs and forms, so that rows,
// grids and button bars get the same paddings everywhere (paddings are given
// left, right, top, bottom), and two small window helpers.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <fx.h>

class FXButton;
class FXLabel;
class FXMenuCommand;
class FXMenuTitle;

// A label, icon before text, padding 2.
FXLabel* qv_makeLabel(FX::FXComposite* parent, const FXString& text);
// The same for an 8-bit (ASCII) text.
FXLabel* qv_makeLabel(FX::FXComposite* parent, const char* text);
// A label with these options, padding 2, target and message.
FXLabel* qv_makeLabelTarget(FX::FXComposite* parent, const FXString& text, FX::FXObject* target, FX::FXSelector message,
                            FXuint options);
// A grid of `columns` columns, padding 4, spacing 4.
FX::FXMatrix* qv_makeMatrix(FX::FXComposite* parent, FXint columns);
// The same with target and message, enabled.
FX::FXMatrix* qv_makeMatrixTarget(FX::FXComposite* parent, FXint columns, FX::FXObject* target, FX::FXSelector message);
// A vertical frame with these options, padding 4, spacing 4, target and
// message, enabled.
FX::FXVerticalFrame* qv_makeVerticalTarget(FX::FXComposite* parent, FX::FXObject* target, FX::FXSelector message,
                                           FXuint options);
// A horizontal frame filling the width, no padding, spacing 4, with target
// and message (enabled), or without.
FX::FXHorizontalFrame* qv_makeHorizontalTarget(FX::FXComposite* parent, FX::FXObject* target, FX::FXSelector message);
FX::FXHorizontalFrame* qv_makeHorizontalFill(FX::FXComposite* parent);
// A text field `columns` characters wide, padding 2.
FX::FXTextField* qv_makeTextField(FX::FXComposite* parent, FXint columns, FX::FXObject* target, FX::FXSelector message,
                                  FXuint options);
// A push button, padding 30, 30, 2, 2.
FXButton* qv_makeButton(FX::FXComposite* parent, const FXString& text, FX::FXObject* target, FX::FXSelector message,
                        FXuint options);
// A centred row of three buttons of equal width (raised thick frames, top
// padding 10, `spacing` between them); the one at defaultIndex (0..2) is the
// default button, has the focus, and is returned.
FXButton* qv_makeButtonRow(FX::FXComposite* parent, FX::FXObject* target, FXint defaultIndex, FXint spacing,
                           FX::FXSelector id1, const FXString& text1, FX::FXSelector id2, const FXString& text2,
                           FX::FXSelector id3, const FXString& text3, FXuint extraOptions);
// The row with "O&K" (FXDialogBox::ID_ACCEPT, the default), "&Cancel"
// (FXDialogBox::ID_CANCEL) and "&Help" (helpId); returns the OK button.
FXButton* qv_makeOkCancelHelp(FX::FXComposite* parent, FX::FXObject* target, FXint spacing, FX::FXSelector helpId,
                              FXuint extraOptions);
// A flat tool-bar button with a raised frame, padding 2, that never takes
// the keyboard focus.
FXButton* qv_addToolbarButton(FX::FXComposite* bar, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                              FX::FXSelector message);
FXMenuTitle* qv_addMenuTitle(FX::FXComposite* menuBar, const FXString& text, FX::FXPopup* pane);
FXMenuCommand* qv_addMenuCommand(FX::FXComposite* pane, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                                 FX::FXSelector message);
// An icon from PNG data of `size` bytes; null when it is no readable PNG.
FX::FXIcon* qv_makeIcon(FX::FXApp* app, const void* pngData, FXuint size);

// Return in one of the dialog's text fields (which keeps the key to itself)
// is OK's: the dialog is accepted when it is shown and ok is enabled.
void qv_acceptOnEnter(FX::FXDialogBox* dialog, FX::FXWindow* ok);

// After a box or a dialog went: the windows it covered are drawn again at
// once. The operation it leads to handles no event until its progress shows
// (and none at all when it is short), so that the screen would keep the
// box's picture over them meanwhile. The server is waited for, so that every
// part it uncovered is known, and those are painted now.
void qv_repaintUncovered(FX::FXApp* app);

// The owner a dialog of the editor is built with: the given window, or
// the root window (a dialog of its own on the screen) when there is none.
FX::FXWindow* qv_dialogOwner(FX::FXWindow* owner);

// The deepest focus window of the application (from the top-level window
// with the focus down through each focus child) finds `type` among the
// clipboard's offered types; false when no window has the focus.
bool qv_clipboardOffers(FX::FXDragType type);
// Adds to *x and *y the positions of window and of each parent up to, not
// including, ancestor.
void qv_offsetInAncestor(FXint* x, FXint* y, FX::FXWindow* window, FX::FXWindow* ancestor);
