/*
 * Builds a pseudo-random log of about 4 KB from Seed; the same seed always gives the same bytes.
 */
#include "smalllog.h"

#include <cstdio>
#include <random>

std::string SmallLog(unsigned Seed) {
    const char* const channels[] = {"<Party>  ", "<Public> ", "<Guild>  "};
    const char* const names[] = {"Alice(12)", "Bob(7)", "\x83\x5c\x83\x74\x83\x42\x81\x5b(3)", "Knight_07(1)"};
    const char* const messages[] = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",  // こんにちは
        "\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4 boss down",
        "\x81\x69\x97\xa3\x90\xc8\x81\x6a",  // （離席）
        "(afk) back in 5",
        "heal please, tank is low",
        "ok",
    };
    std::mt19937 random(Seed);
    std::string log;
    // The check comes after each whole entry, so the log ends in CR LF and passes 4000 bytes by at
    // most one entry.
    for (int second = 0; log.size() < 4000; ++second) {
        char stamp[32];
        // Minutes wrap at 60, so the stamps repeat after an hour of entries.
        std::snprintf(stamp, sizeof stamp, "2007/01/17 21:%02d:%02d ", second / 60 % 60, second % 60);
        log += stamp;
        // About one line in six is a system line, with no channel or name.
        if (random() % 6 == 0) {
            log += "\x83\x56\x83\x58\x83\x65\x83\x80: experience +" + std::to_string(random() % 1000) + "\r\n";
            continue;
        }
        log += channels[random() % 3];
        log += names[random() % 4];
        log += "\r\n";
        log += messages[random() % 6];
        log += "\r\n";
    }
    return log;
}
