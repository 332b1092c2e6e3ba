// A small field for typing bytes as hexadecimal digits: the byte pattern
// of the search dialog. It shows the bytes as pairs of digits, sixteen to
// a row, with a cursor on one digit, inserts and deletes bytes as the user
// types (hex_field_model.h), and tells the dialog that holds it of every
// change (SEL_CHANGED with its message id and no data, sent to its shell).
//
// The bytes are the dialog's: the field is given the array and the byte
// count and edits both in place. Its size is fixed by the editor's font:
// 47 cells (sixteen bytes of three cells but the last blank) by its rows.
#pragma once

#include "editor/dialogs/hex_field_model.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>
#include <memory>

using qv_hex_field_base = FXZComposite<FX::FXScrollArea>;

class qv_hex_field : public qv_hex_field_base {
  FXDECLARE(qv_hex_field)
 public:
  // message: the id the field's changes carry; font: the editor's fixed
  // font, whose cells are cellWidth wide and as high as the font; rows:
  // the field holds rows x 16 bytes.
  qv_hex_field(FX::FXComposite* parent, FX::FXSelector message, std::unique_ptr<uint8_t[]>* bytes, uint32_t* count,
               FX::FXFont* font, FXint cellWidth, FXint rows);

  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  FXint getContentWidth() override;
  FXint getContentHeight() override;
  bool canFocus() const override { return true; }
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // The dialog put other bytes in place of the field's: the cursor stays
  // inside them, and the field shows them.
  void bytesReplaced();

  const hex_field_model& model() const { return model_; }
  FXint cellWidth() const { return cellW; }
  FXint rowHeight() const;

  long onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onKeyRelease(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onLeftBtnPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onFocusChange(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  qv_hex_field();

 private:
  // Runs a key; false when it is not the field's.
  bool runKey(const FX::FXEvent& event);
  void changed();

  // What a field made by the class record edits: nothing.
  std::unique_ptr<uint8_t[]> none_;
  uint32_t noneCount_ = 0;
  hex_field_model model_{&none_, &noneCount_, 0};
  FX::FXFont* font = nullptr;
  FXint cellW = 1;
  FXint rows = 1;
};
