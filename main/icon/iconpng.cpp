// Turns the icon into the PNGs that desktop icon themes expect, at build
// time: the drawn size, or a whole multiple of it with every pixel made a
// square block, so that the drawing stays sharp.
#include <cstdio>
#include <cstdlib>

#include <QImage>

int main(int Argc, char** Argv) {
    if (Argc != 3 && Argc != 4) {
        std::fprintf(stderr, "usage: iconpng INPUT OUTPUT.png [SCALE]\n");
        return 2;
    }
    const int Scale = Argc == 4 ? std::atoi(Argv[3]) : 1;
    if (Scale < 1 || Scale > 16) {
        std::fprintf(stderr, "iconpng: SCALE must be 1 to 16\n");
        return 2;
    }
    QImage Icon(QString::fromLocal8Bit(Argv[1]));
    if (!Icon.isNull() && Scale != 1)
        Icon = Icon.scaled(Icon.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (Icon.isNull() || !Icon.save(QString::fromLocal8Bit(Argv[2]), "PNG")) {
        std::fprintf(stderr, "iconpng: cannot convert %s\n", Argv[1]);
        return 1;
    }
    return 0;
}
