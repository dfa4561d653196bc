#pragma once

#include <string>

// Style flags of a report box, with the values the original desktop
// platform gives them, so that recorded reports compare across ports.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;

// Where a conversion sends its one report. Show returns once the person
// has dismissed the report; a front end that cannot wait simply returns.
// Texts are UTF-8.
class TMessageBox {
public:
    virtual ~TMessageBox() = default;
    virtual void Show(const std::string& Text, const std::string& Caption, unsigned Style) = 0;
};
