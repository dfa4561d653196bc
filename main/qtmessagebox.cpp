#include "qtmessagebox.h"

#include <memory>

#include <QEventLoop>
#include <QMessageBox>
#include <QString>

void TQtMessageBox::Show(TReportKind Kind, const std::string& Text) {
    const TReportLook look = LookOf(Kind);
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromUtf8(look.Caption),
                                             QString::fromStdString(Text), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    // An open report must not keep the program alive: closing the main
    // window quits, which also ends the loop below.
    box->setAttribute(Qt::WA_QuitOnClose, false);

    QEventLoop loop;
    QObject::connect(box.get(), &QMessageBox::finished, &loop, &QEventLoop::quit);
    box->show();
    if (look.Style & BoxSetForeground) {
        box->raise();
        box->activateWindow();
    }
    // Returns at once when the program is already quitting.
    loop.exec();
}
