// The yardstick for the window's start-up cost: an empty Qt window of the
// same size, shown the same way.
#include <QApplication>
#include <QWidget>

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("bare window"));
    Window.resize(202, 120);
    Window.move(0, 0);
    Window.show();
    return App.exec();
}
