#include "layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

std::array<TPixelRect, ControlCount> PlaceControls(const std::array<TCaptionSize, ControlCount>& Captions, int Dpi) {
    // The box of a radio button or check box and the gap after it, as the
    // system draws them at 96 DPI.
    const int boxAndGap = Scale(13 + 6, Dpi);
    const auto bottom = [](const TPixelRect& Rect) { return Rect.Top + Rect.Height; };
    // Controls push only those below them, so they are placed from the top
    // down, whatever their order in the design (the version label comes
    // second there, and sits at the bottom).
    std::array<std::size_t, ControlCount> fromTop{};
    for (std::size_t row = 0; row < ControlCount; ++row)
        fromTop[row] = row;
    std::stable_sort(fromTop.begin(), fromTop.end(), [](std::size_t A, std::size_t B) {
        return FormControls[A].Bounds.Top < FormControls[B].Bounds.Top;
    });
    std::array<TPixelRect, ControlCount> placed{};
    std::array<int, ControlCount> captionBottoms{};
    for (std::size_t at = 0; at < ControlCount; ++at) {
        const std::size_t row = fromTop[at];
        const TPixelRect designed = Scale(FormControls[row].Bounds, Dpi);
        const TCaptionSize& caption = Captions[row];
        const bool label = FormControls[row].Kind == TControlKind::Label;
        TPixelRect& rect = placed[row];
        rect = designed;
        rect.Width = std::max(designed.Width, caption.Width + (label ? 0 : boxAndGap));
        rect.Height = std::max(designed.Height, caption.Height);
        // A label draws its line at its top, a button centres it. The
        // caption must begin below every caption above it, and the control
        // below the part by which a control above grew into its designed
        // gap (or past the designed overlap of the radio buttons).
        const int captionOffset = label ? 0 : (rect.Height - caption.Height) / 2;
        int pushed = 0;
        for (std::size_t above = 0; above < at; ++above) {
            const std::size_t earlier = fromTop[above];
            const TPixelRect before = Scale(FormControls[earlier].Bounds, Dpi);
            pushed = std::max(pushed, bottom(placed[earlier]) - std::max(bottom(before), designed.Top));
            pushed = std::max(pushed, captionBottoms[earlier] - (designed.Top + captionOffset));
        }
        rect.Top += pushed;
        captionBottoms[row] = rect.Top + captionOffset + caption.Height;
    }
    return placed;
}

TExtent WindowSize(const TExtent& Designed, const TExtent& Frame, const TExtent& Controls) {
    return {std::max(Designed.Width, Frame.Width + Controls.Width),
            std::max(Designed.Height, Frame.Height + Controls.Height)};
}

int ClampScroll(int Position, int Extent, int Page) { return std::clamp(Position, 0, std::max(0, Extent - Page)); }

const wchar_t* ChooseFontFace(const std::function<bool(std::wstring_view Face)>& Exists) {
    static constexpr const wchar_t* faces[] = {
        L"ＭＳ Ｐゴシック", L"MS PGothic",    L"MS UI Gothic", L"Meiryo UI",        L"Yu Gothic UI",
        L"IPAPGothic",      L"IPA Pゴシック", L"VL PGothic",   L"Noto Sans CJK JP", L"TakaoPGothic",
    };
    for (const wchar_t* face : faces)
        if (Exists(face))
            return face;
    return faces[0];
}
