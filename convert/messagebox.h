#pragma once

#include <string>

// Style flags of a report box, with the values Windows gives them, so that
// recorded reports compare across ports. The names are our own: Windows'
// headers define its names (MB_OK, MB_SETFOREGROUND) as macros.
inline constexpr unsigned BoxOk = 0x0;
inline constexpr unsigned BoxSetForeground = 0x10000;

// What a report tells: that the file was converted, or that it was not.
// Front ends that sort reports (the command line's two streams) go by this,
// never by the words shown.
enum class TReportKind { Completed, Failed };

// How a report box of each kind looks: its caption and its style.
struct TReportLook {
    const char* Caption;  // UTF-8
    unsigned Style;
};

// The one table from a report's kind to its box. A completion comes to the
// front, as the person may have turned to another window while it ran.
constexpr TReportLook LookOf(TReportKind Kind) {
    switch (Kind) {
    case TReportKind::Completed:
        return {"完了", BoxOk | BoxSetForeground};
    case TReportKind::Failed:
        break;
    }
    return {"Error", BoxOk};
}

// Where a conversion sends its one report. Show returns once the person
// has dismissed the report; a front end that cannot wait simply returns.
// Text is UTF-8; a box takes its caption and style from LookOf(Kind).
class TMessageBox {
public:
    virtual ~TMessageBox() = default;
    virtual void Show(TReportKind Kind, const std::string& Text) = 0;
};
