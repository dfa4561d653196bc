#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <QtGlobal>

#include "application.h"
#include "mainform.h"

namespace {

// Qt ends the process on its own when the window system cannot be reached.
// No box can be shown then; say why on the terminal and still exit with 0,
// like every other way out of the program.
void ReportFatalAtStartUp(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    if (Type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(0);
    }
}

}  // namespace

int main(int, char** Argv) {
    // A file-size limit (ulimit -f) is a write that fails, to be reported
    // for its file like a full disk; by default it would end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command line is ignored, also Qt's own options: only the
    // executable's name, which gives the application's title, is passed on.
    static char defaultName[] = "tavimor";
    char* qtArgv[] = {Argv[0] != nullptr ? Argv[0] : defaultName, nullptr};
    int qtArgc = 1;

    const QtMessageHandler previous = qInstallMessageHandler(ReportFatalAtStartUp);
    TApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previous);

    return app.Run([] { MainForm = new TMainForm; });
}
