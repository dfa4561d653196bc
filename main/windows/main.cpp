#include "application.h"
#include "mainform.h"

// The command line is ignored; every way out of the program gives 0.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        TApplication app;
        Application = &app;
        const int result = app.Run([] { return new TMainForm; });
        Application = nullptr;
        return result;
    } catch (...) {
        // Only the application object itself can fail here, before any
        // window: the box needs no title of ours.
        MessageBoxW(nullptr, L"起動できませんでした", L"tavimor", MB_OK | MB_ICONERROR);
    }
    return 0;
}
