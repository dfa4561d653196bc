#include "layout.h"

#include <algorithm>
#include <cstdint>

const std::array<TControlDesign, ControlCount> FormControls = {{
    {"Label1", TControlKind::Label, {40, 8, 104, 12}, "ここにログをＤ＆Ｄ汁", false},
    {"PartyAndPublic", TControlKind::RadioButton, {16, 24, 177, 17}, "Party,Public両方をコンバート", true},
    {"PartyOnly", TControlKind::RadioButton, {16, 40, 153, 17}, "Partyだけをコンバート", false},
    {"PublicOnly", TControlKind::RadioButton, {16, 56, 153, 17}, "Publicだけをコンバート", false},
    {"ExceptPlSay", TControlKind::CheckBox, {16, 80, 161, 17}, "PL発言'('を除外する", false},
    {"Label2", TControlKind::Label, {160, 104, 36, 12}, "Ver " TAVIMOR_VERSION, false},
}};

int Scale(int Length, int Dpi) {
    // As MulDiv does: the product in 64 bits, halves rounded away from zero.
    const std::int64_t product = static_cast<std::int64_t>(Length) * Dpi;
    const std::int64_t half = DesignDpi / 2;
    const std::int64_t rounded = product >= 0 ? (product + half) / DesignDpi : -((-product + half) / DesignDpi);
    return static_cast<int>(rounded);
}

TPixelRect Scale(const TPixelRect& Bounds, int Dpi) {
    return {Scale(Bounds.Left, Dpi), Scale(Bounds.Top, Dpi), Scale(Bounds.Width, Dpi), Scale(Bounds.Height, Dpi)};
}

TExtent ControlsExtent(const std::array<TPixelRect, ControlCount>& Bounds) {
    TExtent extent{0, 0};
    for (const TPixelRect& rect : Bounds) {
        extent.Width = std::max(extent.Width, rect.Left + rect.Width);
        extent.Height = std::max(extent.Height, rect.Top + rect.Height);
    }
    return extent;
}

int ButtonWidth(int DesignedWidthAt96, int CaptionWidth, int Dpi) {
    // The box and the gap after it, as the system draws them at 96 DPI.
    const int boxAndGap = Scale(13 + 6, Dpi);
    return std::max(Scale(DesignedWidthAt96, Dpi), boxAndGap + CaptionWidth);
}

int ClampScroll(int Position, int Extent, int Page) {
    return std::clamp(Position, 0, std::max(0, Extent - Page));
}

const wchar_t* ChooseFontFace(const std::function<bool(std::wstring_view Face)>& Exists) {
    static constexpr const wchar_t* faces[] = {
        L"ＭＳ Ｐゴシック", L"MS PGothic", L"MS UI Gothic", L"Meiryo UI", L"Yu Gothic UI",
        L"IPAPGothic",     L"IPA Pゴシック", L"VL PGothic",   L"Noto Sans CJK JP",
    };
    for (const wchar_t* face : faces)
        if (Exists(face))
            return face;
    return faces[0];
}
