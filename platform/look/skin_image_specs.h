// The skin images built into the program: sizes, frame layout and image
// options of each.  The images themselves are drawn at build time by the
// skin image generator (resources/tools/make_skin_images.cpp), which reads
// this table too, and compiled into the platform library as PNG data
// (skin_image_data.h).
//
// This header is plain C++ so that the host-side generator can use it.
#pragma once

// Image options of a skin image, turned into the toolkit's when the image
// is made.
enum : unsigned {
  SKIN_NEAREST = 1u << 0,  // no dithering on 16-bit and palette displays
  SKIN_ALPHA = 1u << 1,    // per-pixel alpha
  SKIN_OPAQUE = 1u << 2,   // blends over the background colour, not the destination
};

// What an image shows, so that the generator knows what to draw.
enum class FXZSkinArt : unsigned char {
  None,            // no image
  Panel,           // plain bevelled panels, one per frame (images nothing draws)
  CheckBox,        // check indicator frames: states unchecked, then checked (then mixed)
  Arrows,          // arrow glyphs: up, down, left, right, four states each
  ArrowButton,     // scrollbar arrow-button backgrounds
  TroughV,         // scrollbar trough, vertical
  TroughH,         // scrollbar trough, horizontal
  ThumbV,          // scrollbar thumb, vertical
  ThumbH,          // scrollbar thumb, horizontal
  GripV,           // ridges across a vertical thumb
  GripH,           // ridges across a horizontal thumb
  ProgressCell,    // one cell of a progress bar
  ProgressGroove,  // the groove of a progress bar
  HeaderItem,      // header items by state
  HeaderRest,      // the header row after the last item
  DragCorner,      // drag corner dots, two halves side by side
  MenuButton,      // menu button background by state
  SliderGroove,    // slider groove
  SliderHeadUp,    // slider head pointing up or left
  SliderHead,      // slider head
  Button,          // framed button: normal, hot, pressed, disabled, focused
  ToolbarButton,   // toolbar button: hot and pressed are used
  StatusBar,       // status bar background
  CheckMark,       // menu check mark: normal, active, disabled
  RadioMark,       // menu radio mark: normal, active, disabled
};

struct FXZSkinImageSpec {
  const char* name;  // name of the generated data
  int width;
  int height;
  unsigned options;  // SKIN_* bits
  int frames;        // frames stacked from the top (side by side for the drag corner)
  FXZSkinArt art;
};

// The painter's table, in its order (index 17 has no image), then the
// images that widget classes own.
enum FXZSkinImageIndex : int {
  SKIN_CHECK_INDICATOR = 7,
  SKIN_CHECK_BOX = 8,
  SKIN_ARROWS = 9,
  SKIN_ARROW_BUTTON = 10,
  SKIN_TROUGH_V = 11,
  SKIN_TROUGH_H = 12,
  SKIN_THUMB_V = 13,
  SKIN_THUMB_H = 14,
  SKIN_GRIP_V = 15,
  SKIN_GRIP_H = 16,
  SKIN_NONE = 17,
  SKIN_PROGRESS_CELL = 18,
  SKIN_PROGRESS_GROOVE = 19,
  SKIN_HEADER_ITEM = 20,
  SKIN_HEADER_REST = 21,
  SKIN_DRAG_CORNER = 26,
  SKIN_MENU_BUTTON = 27,
  SKIN_SLIDER_GROOVE = 29,
  SKIN_SLIDER_HEAD_UP = 32,
  SKIN_SLIDER_HEAD = 33,
  SKIN_PAINTER_IMAGES = 34,  // entries of the painter's table
  SKIN_BUTTON = 34,
  SKIN_TOOLBAR_BUTTON,
  SKIN_STATUSBAR,
  SKIN_CHECK_MARK,
  SKIN_RADIO_MARK,
  SKIN_IMAGE_COUNT,
};

inline constexpr unsigned SkinOpaque = SKIN_OPAQUE;
inline constexpr unsigned SkinAlphaOpaque = SKIN_ALPHA | SKIN_OPAQUE;
inline constexpr unsigned SkinAlpha = SKIN_ALPHA;

inline constexpr FXZSkinImageSpec fxSkinImageSpecs[SKIN_IMAGE_COUNT] = {
    {"skin_panel_0", 11, 62, SkinOpaque, 1, FXZSkinArt::Panel},
    {"skin_panel_1", 66, 58, SkinOpaque, 1, FXZSkinArt::Panel},
    {"skin_panel_2", 66, 58, SkinOpaque, 1, FXZSkinArt::Panel},
    {"skin_panel_3", 21, 168, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_panel_4", 21, 168, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_panel_5", 21, 168, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_panel_6", 21, 168, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_check_indicator", 16, 128, SkinAlphaOpaque, 8, FXZSkinArt::CheckBox},
    {"skin_check_box", 16, 192, SkinAlphaOpaque, 12, FXZSkinArt::CheckBox},
    {"skin_arrows", 10, 160, SkinAlpha, 16, FXZSkinArt::Arrows},
    {"skin_arrow_button", 17, 272, SkinOpaque, 16, FXZSkinArt::ArrowButton},
    {"skin_trough_v", 17, 68, SkinOpaque, 4, FXZSkinArt::TroughV},
    {"skin_trough_h", 17, 68, SkinOpaque, 4, FXZSkinArt::TroughH},
    {"skin_thumb_v", 15, 88, SkinOpaque, 4, FXZSkinArt::ThumbV},
    {"skin_thumb_h", 22, 60, SkinOpaque, 4, FXZSkinArt::ThumbH},
    {"skin_grip_v", 8, 32, SkinAlpha, 4, FXZSkinArt::GripV},
    {"skin_grip_h", 8, 32, SkinAlpha, 4, FXZSkinArt::GripH},
    {"skin_none", 0, 0, 0, 0, FXZSkinArt::None},
    {"skin_progress_cell", 10, 12, SkinAlphaOpaque, 1, FXZSkinArt::ProgressCell},
    {"skin_progress_groove", 9, 19, SkinAlphaOpaque, 1, FXZSkinArt::ProgressGroove},
    {"skin_header_item", 18, 90, 0, 5, FXZSkinArt::HeaderItem},
    {"skin_header_rest", 4, 17, 0, 1, FXZSkinArt::HeaderRest},
    {"skin_panel_22", 66, 38, SkinOpaque, 1, FXZSkinArt::Panel},
    {"skin_panel_23", 13, 104, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_panel_24", 13, 104, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_panel_25", 13, 104, SkinOpaque, 8, FXZSkinArt::Panel},
    {"skin_drag_corner", 32, 17, SkinAlphaOpaque, 2, FXZSkinArt::DragCorner},
    {"skin_menu_button", 15, 64, SkinOpaque, 4, FXZSkinArt::MenuButton},
    {"skin_panel_28", 22, 20, SkinAlpha, 1, FXZSkinArt::Panel},
    {"skin_slider_groove", 7, 7, SkinAlphaOpaque, 1, FXZSkinArt::SliderGroove},
    {"skin_panel_30", 21, 55, SkinAlphaOpaque, 1, FXZSkinArt::Panel},
    {"skin_panel_31", 21, 55, SkinAlphaOpaque, 1, FXZSkinArt::Panel},
    {"skin_slider_head_up", 11, 105, SkinAlphaOpaque, 5, FXZSkinArt::SliderHeadUp},
    {"skin_slider_head", 11, 105, SkinAlphaOpaque, 5, FXZSkinArt::SliderHead},
    {"skin_button", 20, 115, SkinAlphaOpaque, 5, FXZSkinArt::Button},
    {"skin_toolbar_button", 20, 138, SkinAlphaOpaque, 6, FXZSkinArt::ToolbarButton},
    {"skin_statusbar", 68, 15, SkinAlphaOpaque, 1, FXZSkinArt::StatusBar},
    {"skin_check_mark", 16, 48, SkinAlpha, 3, FXZSkinArt::CheckMark},
    {"skin_radio_mark", 16, 48, SkinAlpha, 3, FXZSkinArt::RadioMark},
};
