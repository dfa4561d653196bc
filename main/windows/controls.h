#pragma once

#include <memory>
#include <string>

#include "layout.h"
#include "win32.h"

// A child control of the form: one system window of a standard class,
// made from its row of the form's design (a row of FormControls, which
// this object keeps). It belongs to its parent window, which destroys it;
// this object only names it.
class TControl {
public:
    TControl(HWND Parent, const TControlDesign& Design, int Id, HFONT Font, int Dpi);
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl() = default;

    HWND Handle() const { return Window; }
    int Id() const { return ControlId; }
    const TControlDesign& Design() const { return Row; }
    std::string Caption() const;

    // What the caption takes when drawn in Font.
    TCaptionSize MeasureCaption(HFONT Font) const;
    // Moves the control to At in the client area, shifted by its scroll
    // offset (ScrollX, ScrollY).
    void Place(const TPixelRect& At, int ScrollX, int ScrollY);

private:
    HWND Window;
    int ControlId;
    const TControlDesign& Row;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
};

// A radio button or check box; two states only.
class TButtonControl : public TControl {
public:
    using TControl::TControl;
    long long State() const;
    // Only a plain check counts, never a grey one.
    bool Checked() const { return State() == BST_CHECKED; }
    void SetChecked(bool Value);
    bool TabStop() const;
};

using TRadioButton = TButtonControl;
using TCheckBox = TButtonControl;

// The control of the class that the row's kind asks for.
std::unique_ptr<TControl> MakeControl(HWND Parent, const TControlDesign& Design, int Id, HFONT Font, int Dpi);
