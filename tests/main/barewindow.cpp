// The yardstick for the window's start-up cost: an empty Qt window of the
// same size, shown the same way. With --japanese it shows one line of
// Japanese text, which costs Qt a CJK font and its glyphs.
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int Argc, char** Argv) {
    const bool Japanese = Argc > 1 && std::strcmp(Argv[1], "--japanese") == 0;
    QApplication App(Argc, Argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("bare window"));
    Window.resize(202, 120);
    Window.move(0, 0);
    if (Japanese)
        (new QLabel(QStringLiteral("ここにログをＤ＆Ｄ汁"), &Window))->move(40, 8);
    Window.show();
    return App.exec();
}
