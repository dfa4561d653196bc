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

// What a control's caption takes in the font at hand, in pixels at the
// monitor's DPI: the width of its text and the height of its line.
struct TCaptionSize {
    int Width;
    int Height;
};

// Where each control of FormControls goes at Dpi, in the client area, for
// the captions measured in the font at hand. A control keeps its designed
// rectangle wherever its caption fits it, and otherwise grows by what the
// caption needs (a button also needs its box and the gap after it); one
// that grows down into the control below pushes it, and those under it,
// down by as much.
std::array<TPixelRect, ControlCount> PlaceControls(const std::array<TCaptionSize, ControlCount>& Captions, int Dpi);

// The outer size of the window: Designed, unless the controls reach past
// the client area that leaves once the frame has taken its part; then
// exactly as much bigger as they need.
TExtent WindowSize(const TExtent& Designed, const TExtent& Frame, const TExtent& Controls);

// Where a scroll bar can go: from 0 until the page shows the far end.
int ClampScroll(int Position, int Extent, int Page);

// The face that stands in when the designed one is missing: the first of
// a list of Japanese UI gothics that Exists knows, or the designed one.
const wchar_t* ChooseFontFace(const std::function<bool(std::wstring_view Face)>& Exists);
