#pragma once

#include <functional>

#include <QApplication>
#include <QString>

// The application object: the guard around every event and the error box
// that reports what the guard caught.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& Argc, char** Argv);

    // Delivers one event; an exception that escapes its handling is
    // reported and the program goes on with the next event.
    bool notify(QObject* Receiver, QEvent* Event) override;

    // An error box with the application's title, modal to the application.
    void ShowException(const QString& Message);

    // Builds the main window with CreateForm, shows it and runs the event
    // loop until the window is closed. A failure on the way is reported;
    // the result is always 0.
    int Run(const std::function<void()>& CreateForm);
};
