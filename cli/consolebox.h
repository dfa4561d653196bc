#pragma once

#include <ostream>
#include <string>

#include "messagebox.h"

// The report of one conversion, printed instead of shown: one line
// "PATH: TEXT" (PATH quoted when it holds a control character), a report
// of completion on Out and a report of failure on Err, so a script can
// tell them apart by stream. Nothing waits for a key.
class TConsoleBox : public TMessageBox {
public:
    TConsoleBox(std::string Path, std::ostream& Out, std::ostream& Err);
    void Show(TReportKind Kind, const std::string& Text) override;

private:
    std::string Path;  // as printed
    std::ostream& Out;
    std::ostream& Err;
};
