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

// Where a conversion sends its one report. Show returns once the person
// has dismissed the report; a front end that cannot wait simply returns.
// Texts are UTF-8.
class TMessageBox {
public:
    virtual ~TMessageBox() = default;
    virtual void Show(TReportKind Kind, const std::string& Text, const std::string& Caption, unsigned Style) = 0;
};
