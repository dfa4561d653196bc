#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QtGlobal>

#include "application.h"
#include "mainform.h"
#include "translate.h"
#include "windowsystem.h"

namespace {

// What Qt says while it connects to the window system. Its advice when it
// cannot (reinstall the application, try another platform plugin) sends a
// user down the wrong path, so it is held back until the start is over.
std::vector<std::string> StartUpMessages;

void SayOneLine(const std::string& Line) {
    std::fputs((Line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// Qt ends the process on its own when the window system cannot be reached.
// No box can be shown then; say why on the terminal in one line, read off
// what Qt said on the way, and still exit with 0, like every other way out
// of the program.
void HoldStartUpMessage(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    StartUpMessages.push_back(Message.toLocal8Bit().toStdString());
    if (Type != QtFatalMsg)
        return;
    SayOneLine(FailedPlatformText(StartUpMessages));
    std::_Exit(0);
}

// Qt's handler, to which every message but the one repeated goes once
// the start is over.
QtMessageHandler QtHandler = nullptr;

// The VNC server announces itself when the window is first shown, after
// the line that already said where the window is.
void DropRepeatedMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (!SaidElsewhere(Message.toStdString()))
        QtHandler(Type, Context, Message);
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

    // Said before Qt starts: some failures Qt meets by aborting, some
    // platforms would run on with a window that nobody can see.
    if (const std::optional<std::string> refused = RefusedPlatformText()) {
        SayOneLine(*refused);
        return 0;
    }
    if (const std::optional<std::string> elsewhere = ElsewherePlatformText())
        SayOneLine(*elsewhere);

    QtHandler = qInstallMessageHandler(HoldStartUpMessage);
    TApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(DropRepeatedMessage);
    // A platform may start without a screen (a frame buffer that went
    // away); Qt would abort at the first window.
    if (QGuiApplication::primaryScreen() == nullptr) {
        SayOneLine(NoScreenText());
        return 0;
    }
    // The start succeeded: what Qt said meanwhile is worth seeing as usual.
    for (const std::string& message : StartUpMessages)
        if (!SaidElsewhere(message))
            std::fprintf(stderr, "%s\n", message.c_str());
    StartUpMessages.clear();

    return app.Run([] { MainForm = new TMainForm; });
}
