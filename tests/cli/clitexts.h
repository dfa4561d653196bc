#pragma once

#include <string>

// What the command line prints after a path, and the log most of its
// tests convert.
inline const std::string Done = ": コンバートが完了しました\n";
inline const std::string CannotOpen = ": ファイルのオープンに失敗しました\n";
inline const std::string CannotCreate = ": 出力ファイルの作成に失敗しました\n";

// Three entries: a party one, a public player remark and a public one.
inline const std::string ChatLog =
    "[10:00] <Party>  Alice(1)\r\nhi all\r\n"
    "[10:01] <Public> Bob(2)\r\n(afk)\r\n"
    "[10:02] <Public> Carol\r\nyo\r\n";

