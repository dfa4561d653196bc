#pragma once

#include <string>

#include "messagebox.h"

// A conversion's report as a box of its own: no owner window, one OK
// button, no icon. Show waits in a nested event loop, so while the box is
// open the main window stays usable and new drops are handled at once.
class TQtMessageBox : public TMessageBox {
public:
    void Show(TReportKind Kind, const std::string& Text) override;
};
