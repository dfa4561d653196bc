#pragma once

#include <array>
#include <functional>
#include <string_view>

// What the Win32 window shows and where, as plain data and arithmetic with
// no window behind it, so that it can be checked without a screen. The
// designed positions and sizes are in pixels at 96 DPI; Scale turns them
// into the pixels of the monitor at hand.

inline constexpr int DesignDpi = 96;

// A rectangle in pixels: at 96 DPI as designed, or at a monitor's DPI once
// scaled or placed.
struct TPixelRect {
    int Left;
    int Top;
    int Width;
    int Height;
};

enum class TControlKind { Label, RadioButton, CheckBox };

struct TControlDesign {
    const char* Name;
    TControlKind Kind;
    TPixelRect Bounds;
    const char* Caption;  // UTF-8
    bool Checked;
};

// The controls in creation order, which is also the tab order.
inline constexpr int ControlCount = 6;
extern const std::array<TControlDesign, ControlCount> FormControls;

inline constexpr const char* FormCaption = "Tavimor";
inline constexpr const char* FormFontFace = "ＭＳ Ｐゴシック";
inline constexpr int FormFontHeightAt96 = -12;
// The outer size of the window, frame included, opened at 0,0 of the screen.
inline constexpr int FormWidthAt96 = 210;
inline constexpr int FormHeightAt96 = 151;

// A length at 96 DPI in pixels at Dpi, rounded to the nearest pixel.
int Scale(int Length, int Dpi);
TPixelRect Scale(const TPixelRect& Bounds, int Dpi);

struct TExtent {
    int Width;
    int Height;
};

// How far the controls reach at Dpi, given their sizes there: the client
// area below which scroll bars are shown.
TExtent ControlsExtent(const std::array<TPixelRect, ControlCount>& Bounds);

// The width a radio button or check box needs at Dpi: as designed, unless
// the font at hand needs more for the box, the gap and the whole caption.
int ButtonWidth(int DesignedWidthAt96, int CaptionWidth, int Dpi);

// Where a scroll bar can go: from 0 until the page shows the far end.
int ClampScroll(int Position, int Extent, int Page);

// The face that stands in when the designed one is missing: the first of
// a list of Japanese UI gothics that Exists knows, or the designed one.
const wchar_t* ChooseFontFace(const std::function<bool(std::wstring_view Face)>& Exists);

// What BM_GETCHECK answers for a checked button; only a plain check counts.
inline constexpr long long ButtonChecked = 1;  // BST_CHECKED
