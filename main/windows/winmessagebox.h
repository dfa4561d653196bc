#pragma once

#include <string>

#include "messagebox.h"

// A conversion's report as a system message box of its own: no owner
// window, one OK button, no icon. Its loop goes on dispatching messages,
// so while the box is open the main window stays usable and new drops
// are handled at once, nested inside this call.
class TWinMessageBox : public TMessageBox {
public:
    void Show(TReportKind Kind, const std::string& Text) override;
};
