#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QtGlobal>

#include "application.h"
#include "mainform.h"
#include "quotename.h"
#include "translate.h"

namespace {

// What Qt says while it connects to the window system. Its advice when it
// cannot (reinstall the application, try another platform plugin) sends a
// user down the wrong path, so it is held back until the start is over.
std::vector<std::string> StartUpMessages;

// The environment variable's value, or nullptr when it is unset or empty
// (Qt takes an empty one as unset, too).
const char* EnvironmentValue(const char* Name) {
    const char* value = std::getenv(Name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The display Qt tried: Wayland's when it was asked for, else X's, else
// Wayland's. Nullptr when no variable names one.
const char* DisplayTried() {
    const char* display = EnvironmentValue("DISPLAY");
    const char* waylandDisplay = EnvironmentValue("WAYLAND_DISPLAY");
    const char* platform = EnvironmentValue("QT_QPA_PLATFORM");
    if (waylandDisplay != nullptr && platform != nullptr && std::strncmp(platform, "wayland", 7) == 0)
        return waylandDisplay;
    return display != nullptr ? display : waylandDisplay;
}

// The one line that says why no window can open: a platform was asked for
// that opens on no display of X or Wayland (a misspelt or missing plugin),
// no display is named, or the one named cannot be reached.
std::string CannotOpenWindowText() {
    // Quoted as the command line quotes a name: a value with a line break
    // or an escape in it must not break the line or steer the terminal.
    if (const char* platform = EnvironmentValue("QT_QPA_PLATFORM");
        platform != nullptr && std::strstr(platform, "xcb") == nullptr && std::strstr(platform, "wayland") == nullptr)
        return FormatText(Translate("tavimor: cannot open the window: the platform %s cannot be used"),
                          {QuotedName(platform)});
    const char* display = DisplayTried();
    if (display == nullptr)
        return Translate("tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set");
    return FormatText(Translate("tavimor: cannot open the window: the display %s cannot be reached"),
                      {QuotedName(display)});
}

// Qt ends the process on its own when the window system cannot be reached.
// No box can be shown then; say why on the terminal in one line and still
// exit with 0, like every other way out of the program.
void HoldStartUpMessage(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type != QtFatalMsg) {
        StartUpMessages.push_back(Message.toLocal8Bit().toStdString());
        return;
    }
    const std::string text = CannotOpenWindowText() + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace

int main(int, char** Argv) {
    UseUserLanguage();
    // A file-size limit (ulimit -f) is a write that fails, to be reported
    // for its file like a full disk; by default it would end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command line is ignored, also Qt's own options: only the
    // executable's name, which gives the application's title, is passed on.
    static char defaultName[] = "tavimor";
    char* qtArgv[] = {Argv[0] != nullptr ? Argv[0] : defaultName, nullptr};
    int qtArgc = 1;

    const QtMessageHandler previous = qInstallMessageHandler(HoldStartUpMessage);
    TApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    // The start succeeded: what Qt said meanwhile is worth seeing as usual.
    for (const std::string& message : StartUpMessages)
        std::fprintf(stderr, "%s\n", message.c_str());
    StartUpMessages.clear();

    return app.Run([] { MainForm = new TMainForm; });
}
