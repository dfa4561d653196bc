#pragma once

#include <functional>
#include <string>

#include "win32.h"

class TForm;

// The application object: its title (the executable's name), the message
// loop and the error box for what the guards catch.
class TApplication {
public:
    TApplication();

    const std::string& Title() const { return AppTitle; }

    // Reports the exception being handled in an error box and returns.
    void HandleException();
    // An error box with the application's title, the error icon and OK.
    void ShowException(const std::string& Message);

    // Builds the main window with CreateForm, shows it and runs the message
    // loop until Terminate. A failure on the way is reported; the result is
    // always 0.
    int Run(const std::function<TForm*()>& CreateForm);

    // Ends the message loop once every message being handled has returned.
    void Terminate();
    bool Terminated() const { return Quitting; }

private:
    std::string AppTitle;
    HWND MainWindow = nullptr;
    bool Quitting = false;
};

extern TApplication* Application;

// The text that the error box shows for the exception being handled.
std::string CurrentExceptionText();
