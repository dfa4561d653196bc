// Turns the icon into the PNG that desktop icon themes expect, at build time.
#include <cstdio>

#include <QImage>

int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: iconpng INPUT OUTPUT.png\n");
        return 2;
    }
    const QImage Icon(QString::fromLocal8Bit(Argv[1]));
    if (Icon.isNull() || !Icon.save(QString::fromLocal8Bit(Argv[2]), "PNG")) {
        std::fprintf(stderr, "iconpng: cannot convert %s\n", Argv[1]);
        return 1;
    }
    return 0;
}
