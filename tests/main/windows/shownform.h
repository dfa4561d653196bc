#pragma once

// What the Win32 form's suites share: a form made and shown for each test,
// and the message pump that lets it handle what is queued for it.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mainform.h"
#include "win32.h"

// Lets the window handle what is queued for it.
inline void Pump() {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

// The text of Window as the system holds it.
inline std::wstring WideText(HWND Window) {
    std::wstring Wide(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Wide.resize(static_cast<std::size_t>(GetWindowTextW(Window, Wide.data(), static_cast<int>(Wide.size()))));
    return Wide;
}

// The form, made and shown afresh for each test.
class TShownForm : public testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TMainForm>();
        ShowWindow(Form->Handle(), SW_SHOWNORMAL);
        Pump();
    }
    void TearDown() override {
        Form.reset();
        Pump();
    }

    std::unique_ptr<TMainForm> Form;
};
