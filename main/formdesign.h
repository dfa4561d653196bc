#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The main window as it was designed, stated once for the Qt window and the
// Win32 one alike: its caption, font, size and place, and its controls.
// Plain data with nothing of a toolkit, so that it can be checked without
// a screen. Lengths are pixels at 96 DPI, where the form was laid out.

inline constexpr int DesignDpi = 96;

struct TPixelPoint {
    int Left;
    int Top;
};

struct TPixelSize {
    int Width;
    int Height;
};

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
    const char* Name;  // the object's name; a button's is also its option's
    TControlKind Kind;
    TPixelRect Bounds;    // from the top-left corner of the client area
    const char* Caption;  // UTF-8, shown as it is: no accelerators
    bool Checked;         // at start
};

// The controls in the order they are made, which is also the order that
// Tab follows. All the radio buttons are one group: they share the client
// area as their parent, and checking one unchecks the others.
inline constexpr int ControlCount = 6;
extern const std::array<TControlDesign, ControlCount> FormControls;

// The index of the control named Name in FormControls, or ControlCount
// when the form has none of that name.
std::size_t RowOf(std::string_view Name);

// Whether the row is the first radio button, where the group begins.
bool OpensRadioGroup(std::size_t Row);

inline constexpr const char* FormCaption = "Tavimor";

// Every control shows its caption in the window's font: a Japanese
// proportional gothic whose characters are this many pixels high (9 points).
inline constexpr const char* FormFontFace = "ＭＳ Ｐゴシック";
inline constexpr int FormFontPixels = 12;

// The window opens in the top-left corner of the screen. Its outer size
// counts the frame and caption bar of the system it was designed on; a
// window system that draws its own frame opens the client area at its
// designed size instead.
inline constexpr TPixelPoint FormPosition{0, 0};
inline constexpr TPixelSize FormOuterSize{210, 151};
inline constexpr TPixelSize FormClientSize{202, 120};
