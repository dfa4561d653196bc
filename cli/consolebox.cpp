#include "consolebox.h"

#include "quotename.h"

TConsoleBox::TConsoleBox(std::string APath, std::ostream& AOut, std::ostream& AErr)
    : Path(QuotedName(APath)), Out(AOut), Err(AErr) {}

void TConsoleBox::Show(TReportKind Kind, const std::string& Text) {
    std::ostream& stream = Kind == TReportKind::Completed ? Out : Err;
    // One write per line, flushed at once: reports on the two streams then
    // keep their order when both go to one terminal or file.
    stream << Path + ": " + Text + "\n" << std::flush;
}
