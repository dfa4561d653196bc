#include "qtmessagebox.h"

#include <memory>

#include <QEventLoop>
#include <QMessageBox>
#include <QString>

void TQtMessageBox::Show(const std::string& Text, const std::string& Caption, unsigned Style) {
    auto Box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromStdString(Caption),
                                             QString::fromStdString(Text), QMessageBox::Ok);
    Box->setTextFormat(Qt::PlainText);
    Box->setWindowModality(Qt::NonModal);
    // An open report must not keep the program alive: closing the main
    // window quits, which also ends the loop below.
    Box->setAttribute(Qt::WA_QuitOnClose, false);

    QEventLoop Loop;
    QObject::connect(Box.get(), &QMessageBox::finished, &Loop, &QEventLoop::quit);
    Box->show();
    if (Style & MB_SETFOREGROUND) {
        Box->raise();
        Box->activateWindow();
    }
    // Returns at once when the program is already quitting.
    Loop.exec();
}
