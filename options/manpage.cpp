// tavimor-manpage TEMPLATE OUTPUT [CATALOGUE]: writes the manual page
// TEMPLATE (roff) to OUTPUT with the options put in from the table: the
// line `.\" options: synopsis` becomes the usage's option choices, the line
// `.\" options: list` a paragraph for each option. With CATALOGUE (a
// compiled .mo) the options' texts are its translations. A build tool:
// run by the build, never installed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "optiontable.h"

namespace {

const std::string SynopsisMark = ".\\\" options: synopsis";
const std::string ListMark = ".\\\" options: list";

std::vector<unsigned char> Catalogue;

const char* Translated(const char* Text) {
    const char* translation = LookUpTranslation(Catalogue, Text);
    return translation != nullptr ? translation : Text;
}

// A flag as roff prints it: its dashes are the ones a user types, not
// hyphens that may turn into another character.
std::string Flag(std::string_view Text) {
    std::string out;
    for (char c : Text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// A paragraph as roff prints it: a backslash as itself, no line taken for a
// request, and each sentence that a space follows on a line of its own, as
// roff wants them to space them as sentences.
std::string Paragraph(std::string_view Text) {
    std::string text;
    bool lineStart = true;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == ' ' && i > 0 && Text[i - 1] == '.') {
            text += '\n';
            lineStart = true;
            continue;
        }
        if (lineStart && (Text[i] == '.' || Text[i] == '\''))
            text += "\\&";
        text += Text[i] == '\\' ? std::string("\\e") : std::string(1, Text[i]);
        lineStart = false;
    }
    return text + "\n";
}

// A choice of the usage as roff prints it: a flag in bold, the name of its
// value, if it takes one, in italics.
std::string Choice(std::string_view Shown) {
    const std::size_t space = Shown.find(' ');
    if (space == std::string_view::npos)
        return Flag(Shown);
    return "\"" + Flag(Shown.substr(0, space)) + " \\fI" + std::string(Shown.substr(space + 1)) + "\\fP\"";
}

std::string Synopsis() {
    std::string text;
    for (const std::vector<std::string>& choice : UsageChoices()) {
        text += ".RB [ ";
        for (std::size_t k = 0; k < choice.size(); ++k)
            text += (k > 0 ? " \" | \" " : "") + Choice(choice[k]);
        text += " ]\n";
    }
    return text;
}

// The head of an option's paragraph: its flags in bold, its value's name in
// italics.
std::string Head(const TOptionRow& Option) {
    if (Option.Value == nullptr && Option.Short == nullptr)
        return ".B " + Flag(Option.Flag) + "\n";
    const std::string flags = (Option.Short != nullptr ? Flag(Option.Short) + ", " : "") + Flag(Option.Flag);
    if (Option.Value == nullptr)
        return ".B \"" + flags + "\"\n";
    return ".BI \"" + flags + " \" " + Option.Value + "\n";
}

std::string List() {
    std::string text;
    for (std::size_t row = 0; row < std::size(OptionRows); ++row) {
        const TOptionRow& option = OptionRows[row];
        text += ".TP\n" + Head(option) + Paragraph(Translated(option.Manual));
        // After a group's last row, how its rows go together.
        const bool groupEnds = row + 1 == std::size(OptionRows) || OptionRows[row + 1].Group != option.Group;
        if (option.Group != TOptionGroup::None && groupEnds)
            text += ".PP\n" +
                    Paragraph(Translated(TranslateLater("The last of these options given is the one that counts.")));
    }
    return text;
}

}  // namespace

int main(int ArgCount, char** Args) {
    if (ArgCount != 3 && ArgCount != 4) {
        std::cerr << "usage: tavimor-manpage TEMPLATE OUTPUT [CATALOGUE]\n";
        return 2;
    }
    if (ArgCount == 4) {
        std::ifstream catalogue(Args[3], std::ios::binary);
        Catalogue.assign(std::istreambuf_iterator<char>(catalogue), std::istreambuf_iterator<char>());
        // The header, the translation of the empty text, is in every catalogue.
        if (LookUpTranslation(Catalogue, "") == nullptr) {
            std::cerr << "tavimor-manpage: " << Args[3] << ": not a compiled catalogue\n";
            return 1;
        }
    }
    std::ifstream in(Args[1]);
    std::ostringstream page;
    int marks = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == SynopsisMark) {
            page << Synopsis();
            ++marks;
        } else if (line == ListMark) {
            page << List();
            ++marks;
        } else {
            page << line << '\n';
        }
    }
    if (!in.eof() || marks != 2) {
        std::cerr << "tavimor-manpage: " << Args[1] << ": cannot be read, or lacks the marks of the options\n";
        return 1;
    }
    std::ofstream out(Args[2], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << "tavimor-manpage: " << Args[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
