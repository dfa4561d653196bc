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
// every conversion reads.
class TMainForm : public TForm {
public:
    TMainForm();
    ~TMainForm() override;

    std::unique_ptr<TLabel> Label1;
    std::unique_ptr<TRadioButton> PartyAndPublic;
    std::unique_ptr<TRadioButton> PartyOnly;
    std::unique_ptr<TRadioButton> PublicOnly;
    std::unique_ptr<TCheckBox> ExceptPlSay;
    std::unique_ptr<TLabel> Label2;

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
    // Whether the button of that name (FormControls) is checked.
    bool IsChecked(std::string_view ControlName) const;

    void OnDropFiles(HDROP Drop);
    void OnActivate(bool Active);
    void OnClose();
    void OnSize();
    void OnScroll(int Bar, int Request);
    void OnDpiChanged(int NewDpi, const RECT& Suggested);
    LRESULT OnCtlColor(HDC Dc);

    void MakeFont();
    void LayOut();
    // The six controls in creation order; null before they are made.
    std::array<TControl*, ControlCount> AllControls() const;

    int Dpi = DesignDpi;
    HFONT Font = nullptr;
    TExtent Extent{0, 0};
    int ScrollX = 0;
    int ScrollY = 0;
    int DropDepth = 0;
    bool Laying = false;
    HWND LastFocus = nullptr;
};
