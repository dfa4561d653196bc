#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls.h"
#include "conversionoptions.h"
#include "form.h"

class TDropOutputs;

// The program's only window: a drop target with the option controls that
// every conversion reads, made from the form's design.
class TMainForm : public TForm {
public:
    TMainForm();
    ~TMainForm() override;

    // The controls in the order of FormControls; none is null once the
    // form is made.
    const std::array<std::unique_ptr<TControl>, ControlCount>& Controls() const { return ControlRows; }
    // The control named so in the design; throws for a name it lacks.
    TControl& Control(std::string_view Name) const;
    // The same, for a radio button or the check box.
    TButtonControl& Button(std::string_view Name) const;

    // The options as the controls stand now. Asked once per converted file,
    // so a change made while a report box is open holds from the next file.
    ConversionOptions ReadOptions() const;

    // Converts what one drop named, in order. Each report box waits for the
    // user while the window goes on working, so further drops can run nested
    // inside this call.
    void DropFiles(const std::vector<std::string>& Paths);

protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override;

private:
    // Whether the button of that name in the design is checked now.
    bool IsChecked(std::string_view ControlName) const;

    void OnDropFiles(HDROP Drop);
    void OnActivate(bool Active);
    void OnClose();
    void OnSize();
    void OnScroll(int Bar, int Request);
    void OnDpiChanged(int NewDpi, const RECT& Suggested);
    LRESULT OnCtlColor(HDC Dc);

    void MakeFont();
    // Measures the captions in the font at hand and places the controls.
    void LayOut();
    // Sets the window's place and outer size, grown as the controls need.
    void FitWindow(int Left, int Top, int Width, int Height);

    int Dpi = DesignDpi;
    HFONT Font = nullptr;
    std::array<TPixelRect, ControlCount> Placed{};
    TExtent Extent{0, 0};
    int ScrollX = 0;
    int ScrollY = 0;
    bool Laying = false;
    HWND LastFocus = nullptr;
    std::array<std::unique_ptr<TControl>, ControlCount> ControlRows;
};
