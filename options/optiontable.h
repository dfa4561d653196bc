#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversionoptions.h"

// The options of a conversion, one row each: what the command line, the
// help, the manual pages, both windows and the fuzzer know of an option is
// read off this table. An option is added as a row here and its rule in
// the converter.

// Marks a text for the catalogue where it is written as data: the
// catalogue's extractor collects the literal handed to it, and the code
// that shows the text hands it to Translate then.
constexpr const char* TranslateLater(const char* Text) { return Text; }

enum class TOptionGroup {
    // On its own: giving it turns it on.
    None,
    // The channels, one radio group: choosing one turns the others off,
    // and the last one given wins.
    Channel,
};

struct TOptionRow {
    // The switch it turns on; null for an option that takes a value.
    bool ConversionOptions::*Field;
    // The long flag, as typed.
    const char* Flag;
    TOptionGroup Group;
    // The help's line for it and the manual page's paragraph, in English;
    // each translated on its own where it is shown.
    const char* Help;
    const char* Manual;
    // The window control that shows it (its name in both windows), or
    // null for an option of the command line alone.
    const char* Control;
    // Its short form ("-o"), or null.
    const char* Short = nullptr;
    // For an option that takes a value: the value's name in the usage, the
    // help and the manual pages ("DIR"), and the field it sets; null for a
    // switch. It is typed as the next argument or after "=".
    const char* Value = nullptr;
    std::string ConversionOptions::*ValueField = nullptr;
};

// In the order of the help and the manual pages; the fuzzer's option bits
// follow the switches' order, so a new switch goes at the end.
inline constexpr TOptionRow OptionRows[] = {
    {&ConversionOptions::PartyAndPublic, "--party-and-public", TOptionGroup::Channel,
     TranslateLater("keep party and public chat (the default)"),
     TranslateLater("Keep party chat and public chat. This is the default."), "PartyAndPublic"},
    {&ConversionOptions::PartyOnly, "--party-only", TOptionGroup::Channel, TranslateLater("keep party chat only"),
     TranslateLater("Keep party chat only."), "PartyOnly"},
    {&ConversionOptions::PublicOnly, "--public-only", TOptionGroup::Channel, TranslateLater("keep public chat only"),
     TranslateLater("Keep public chat only."), "PublicOnly"},
    {&ConversionOptions::ExceptPlSay, "--except-pl-say", TOptionGroup::None,
     TranslateLater("drop player remarks: messages opening with a parenthesis"),
     TranslateLater("Leave out player remarks: messages that begin with a parenthesis, half-width or full-width."),
     "ExceptPlSay"},
    {nullptr, "--output-dir", TOptionGroup::None, TranslateLater("write each X.log into DIR instead of beside X.txt"),
     TranslateLater("Write each X.log into the folder DIR instead of beside its X.txt, replaced as safely. "
                    "Two logs that would give the same X.log in one run are reported, and the second is not "
                    "converted. DIR must be a folder that may be written; otherwise nothing is converted."),
     nullptr, "-o", "DIR", &ConversionOptions::OutputFolder},
};

// The row whose long flag or short form is Flag exactly, or null.
const TOptionRow* FindOption(std::string_view Flag);

// The switches' rows, in the table's order: the fuzzer's bits.
constexpr std::size_t SwitchCount() {
    std::size_t count = 0;
    for (const TOptionRow& row : OptionRows)
        count += row.Field != nullptr ? 1 : 0;
    return count;
}

// A flag as the usage, the help and the manual pages show it: "--output-dir
// DIR", or with Short, "-o, --output-dir DIR".
std::string ShownFlag(const TOptionRow& Row, bool WithShort);

// The row whose flag is Flag exactly, or null.
const TOptionRow* FindOption(std::string_view Flag);

// Options with Row given: a switch set and, in a group, the group's other
// switches cleared; an option that takes a value set to Value, the last
// one given winning.
ConversionOptions WithOption(ConversionOptions Options, const TOptionRow& Row, const std::string& Value = {});

// The options as a window's controls stand: each row with a control takes
// that control's state; a row without one keeps its default.
ConversionOptions OptionsFromControls(const std::function<bool(std::string_view ControlName)>& IsChecked);

// The options with every switch set from IsOn(its index among the
// switches); the options that take a value keep their defaults.
ConversionOptions OptionsFromRows(const std::function<bool(std::size_t Row)>& IsOn);

// The flags as a usage line offers them: one choice per group, in the
// order of its first row, each holding its rows' flags; a row of no group
// is a choice of its own, shown with its value ("--output-dir DIR").
std::vector<std::vector<std::string>> UsageChoices();
