// The command line's manual pages as the build made them: every option of
// the table in the synopsis and in the list of options, with its paragraph
// in the page's language.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue.h"
#include "optiontable.h"

namespace {

std::string Read(const char* Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A flag as roff source spells it.
std::string Roff(std::string_view Flag) {
    std::string out;
    for (char c : Flag)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The head of the paragraph of Row: its flags in bold and the name of its
// value, if any, in italics.
std::string Head(const TOptionRow& Row) {
    if (Row.Value == nullptr && Row.Short == nullptr)
        return ".B " + Roff(Row.Flag);
    const std::string flags = (Row.Short != nullptr ? Roff(Row.Short) + ", " : "") + Roff(Row.Flag);
    return Row.Value == nullptr ? ".B \"" + flags + "\"" : ".BI \"" + flags + " \" " + Row.Value;
}

// The paragraph of the option Row in Options, its source lines joined.
std::string ParagraphOf(const std::string& Options, const TOptionRow& Row) {
    const std::string head = ".TP\n" + Head(Row) + "\n";
    const std::size_t start = Options.find(head);
    if (start == std::string::npos)
        return "";
    std::string paragraph;
    for (std::size_t at = start + head.size(), end; at < Options.size() && Options[at] != '.'; at = end + 1) {
        end = std::min(Options.find('\n', at), Options.size());
        paragraph += (paragraph.empty() ? "" : " ") + Options.substr(at, end - at);
    }
    return paragraph;
}

// The part of Page from the section heading From to the next heading.
std::string Section(const std::string& Page, const std::string& From) {
    const std::size_t start = Page.find("\n.SH " + From + "\n");
    if (start == std::string::npos)
        return "";
    const std::size_t end = Page.find("\n.SH ", start + 1);
    return Page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ManualPages, ListEveryOptionInTheirLanguage) {
    const std::string catalogueBytes = Read(TAVIMOR_JAPANESE_MO);
    const std::vector<unsigned char> catalogue(catalogueBytes.begin(), catalogueBytes.end());
    struct TPage {
        const char* Path;
        const char* Synopsis;
        const char* Options;
        bool Japanese;
    };
    const TPage pages[] = {
        {TAVIMOR_ENGLISH_PAGE, "SYNOPSIS", "OPTIONS", false},
        {TAVIMOR_JAPANESE_PAGE, "書式", "オプション", true},
    };
    for (const TPage& page : pages) {
        SCOPED_TRACE(page.Path);
        const std::string text = Read(page.Path);
        ASSERT_NE(text, "");
        EXPECT_EQ(text.find("options: "), std::string::npos) << "a mark left in the page";
        const std::string synopsis = Section(text, page.Synopsis);
        const std::string options = Section(text, page.Options);
        for (const TOptionRow& row : OptionRows) {
            SCOPED_TRACE(row.Flag);
            const std::string shown = row.Value == nullptr ? Roff(row.Flag)
                                                           : "\"" + Roff(row.Flag) + " \\fI" + row.Value + "\\fP\"";
            EXPECT_NE(synopsis.find(" " + shown + " "), std::string::npos) << synopsis;
            const char* translation = LookUpTranslation(catalogue, row.Manual);
            ASSERT_TRUE(!page.Japanese || translation != nullptr);
            const std::string paragraph = page.Japanese ? translation : row.Manual;
            EXPECT_EQ(ParagraphOf(options, row), paragraph) << options;
        }
    }
}

// Every text of a row is in the catalogue, so that the help and the pages
// speak Japanese throughout: a text that is not marked for it (TranslateLater)
// never reaches the catalogue's template, and its check would not miss it.
TEST(ManualPages, EveryTextOfTheTableIsTranslated) {
    const std::string catalogueBytes = Read(TAVIMOR_JAPANESE_MO);
    const std::vector<unsigned char> catalogue(catalogueBytes.begin(), catalogueBytes.end());
    for (const TOptionRow& row : OptionRows)
        for (const char* text : {row.Help, row.Manual})
            EXPECT_NE(LookUpTranslation(catalogue, text), nullptr) << text;
}

}  // namespace
