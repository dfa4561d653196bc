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

// The help, in English, byte for byte.
inline const std::string EnglishHelp =
    "Usage: tavimor-convert [--party-and-public | --party-only | --public-only]\n"
    "                       [--except-pl-say] PATH...\n"
    "Converts game chat logs X.txt into X.log beside them. A PATH that is a\n"
    "folder converts every *.txt directly inside it.\n"
    "\n"
    "  --party-and-public  keep party and public chat (the default)\n"
    "  --party-only        keep party chat only\n"
    "  --public-only       keep public chat only\n"
    "  --except-pl-say     drop player remarks (messages opening with a parenthesis)\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n"
    "  --                  take every argument after it as a PATH\n"
    "\n"
    "Every file gets one line, PATH: result: completions on standard output,\n"
    "failures on standard error.\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when any was not, a PATH\n"
    "names nothing or no .txt file, or a folder cannot be read, 2 for a wrong\n"
    "command line.\n";
