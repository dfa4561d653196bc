/*
 * Copies Pattern into a new string, putting each "%s" with the next of Args in turn and "%%" with
 * one "%"; any other "%" is kept as written.
 */
#include "translate.h"

std::string FormatText(std::string_view Pattern, std::initializer_list<std::string_view> Args) {
    std::string result;
    result.reserve(Pattern.size());
    const std::string_view* next = Args.begin();
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] != '%' || i + 1 == Pattern.size()) {
            result += Pattern[i];
        } else if (Pattern[i + 1] == '%') {
            result += '%';
            ++i;
        } else if (Pattern[i + 1] == 's' && next != Args.end()) {
            result += *next++;
            ++i;
        } else {
            result += Pattern[i];
        }
    }
    return result;
}
