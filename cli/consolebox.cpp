#include "consolebox.h"

#include <utility>

namespace {

// The caption of the completion report; every other caption is a failure.
constexpr const char* CompletedCaption = "完了";

}  // namespace

TConsoleBox::TConsoleBox(std::string APath, std::ostream& AOut, std::ostream& AErr)
    : Path(std::move(APath)), Out(AOut), Err(AErr) {}

void TConsoleBox::Show(const std::string& Text, const std::string& Caption, unsigned /*Style*/) {
    std::ostream& stream = Caption == CompletedCaption ? Out : Err;
    // One write per line, flushed at once: reports on the two streams then
    // keep their order when both go to one terminal or file.
    stream << Path + ": " + Text + "\n" << std::flush;
}
