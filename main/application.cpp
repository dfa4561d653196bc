#include "application.h"

#include <exception>
#include <new>

#include <QIcon>
#include <QMessageBox>

#include "mainform.h"
#include "outofmemory.h"

namespace {

// The message of the exception being handled, for the error box.
QString CurrentExceptionText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return QString::fromUtf8(OutOfMemoryText);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("不明な例外が発生しました");
    }
}

}  // namespace

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    // The icon lives in a static library, whose resources do not register
    // themselves.
    Q_INIT_RESOURCE(tavimor);
    setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    // Lets a desktop match the windows with the installed desktop entry
    // (the Wayland app id), for their name and icon in its task list.
    setDesktopFileName(QStringLiteral(TAVIMOR_APP_ID));
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ShowException(CurrentExceptionText());
    }
    return false;
}

void TApplication::ShowException(const QString& Message) {
    // The title is the executable's name: no title of our own is set.
    QMessageBox box(QMessageBox::Critical, applicationName(), Message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int TApplication::Run(const std::function<void()>& CreateForm) {
    try {
        CreateForm();
        if (MainForm != nullptr) {
            MainForm->show();
            exec();
        }
    } catch (...) {
        ShowException(CurrentExceptionText());
    }
    // The application owns the window; the destructor clears MainForm.
    delete MainForm;
    return 0;
}
