#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "formdesign.h"

// The arithmetic of the Win32 window's layout, with no window behind it, so
// that it can be checked without a screen. The design (formdesign.h) is in
// pixels at 96 DPI; Scale turns its lengths into the pixels of the monitor
// at hand.

// The design's font height as GDI takes it: negative asks for the height
// of the characters themselves, without the line's leading above them.
inline constexpr int FormFontHeightAt96 = -FormFontPixels;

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
