/*
 * Holds the exact texts that the command-line tests compare whole: the reports that follow a path,
 * the help in English and in Japanese as HelpText must return it, and a small chat log to convert.
 * A change to the option table's texts or to the help's wording has to be made here as well, or
 * the help tests fail.
 */
#pragma once

#include <string>

// What the command line prints after a path, its help, and the log most
// of its tests convert.
inline const std::string Done = ": コンバートが完了しました\n";
// Like Done, each is appended to the printed path and ends with a line break, so every report is
// one line; the language test expects Done unchanged in both languages.
inline const std::string CannotOpen = ": ファイルのオープンに失敗しました\n";
inline const std::string CannotCreate = ": 出力ファイルの作成に失敗しました\n";

// Three entries: a party one, a public player remark and a public one.
inline const std::string ChatLog =
    "[10:00] <Party>  Alice(1)\r\nhi all\r\n"
    "[10:01] <Public> Bob(2)\r\n(afk)\r\n"
    "[10:02] <Public> Carol\r\nyo\r\n";

// The whole help in each language: the usage filled into 80 columns, the
// options' lines lined up after their flags.
inline const std::string EnglishHelp =
    "Usage: tavimor-convert [--party-and-public | --party-only | --public-only]\n"
    "                       [--except-pl-say] [--output-dir DIR] PATH...\n"
    "Converts game chat logs X.txt into X.log beside them. A PATH that is a\n"
    "folder converts every *.txt directly inside it. A PATH of - converts\n"
    "standard input onto standard output (./- is a file named -).\n"
    "\n"
    "  --party-and-public    keep party and public chat (the default)\n"
    "  --party-only          keep party chat only\n"
    "  --public-only         keep public chat only\n"
    "  --except-pl-say       drop player remarks: messages opening with a parenthesis\n"
    "  -o, --output-dir DIR  write each X.log into DIR instead of beside X.txt\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "  --                    take every argument after it as a PATH\n"
    "\n"
    "Every file gets one line, PATH: result: completions on standard output,\n"
    "failures on standard error; with a PATH of -, all on standard error.\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when any was not, a PATH\n"
    "names nothing or no .txt file, or a folder cannot be read, 2 for a wrong\n"
    "command line or an output folder that cannot be written.\n";
// The usage's second line is indented 24 columns against English's 23: each of the three
// ideographs before the colon takes two columns, so 6 + 2 + 16 for the program name and its space.
// The option lines keep the English flags and their column, and every line must fit in 80 columns.
inline const std::string JapaneseHelp =
    "使い方: tavimor-convert [--party-and-public | --party-only | --public-only]\n"
    "                        [--except-pl-say] [--output-dir DIR] パス...\n"
    "ゲームのチャットログ X.txt を、同じ場所にある X.log に変換します。\n"
    "フォルダーのパスを指定すると、その直下の *.txt をすべて変換します。\n"
    "パスに - を指定すると、標準入力を変換して標準出力に書きます\n"
    "（- という名前のファイルは ./- と指定します）。\n"
    "\n"
    "  --party-and-public    Party チャットと Public チャットを残す (既定)\n"
    "  --party-only          Party チャットだけを残す\n"
    "  --public-only         Public チャットだけを残す\n"
    "  --except-pl-say       PL 発言 (括弧で始まるメッセージ) を除く\n"
    "  -o, --output-dir DIR  各 X.log を X.txt と同じ場所ではなく DIR に書く\n"
    "  -h, --help            このヘルプを表示して終了する\n"
    "  --version             バージョンを表示して終了する\n"
    "  --                    これ以降の引数をすべてパスとして扱う\n"
    "\n"
    "ファイルごとに「パス: 結果」の 1 行が出ます。完了は標準出力に、\n"
    "失敗は標準エラー出力に出ます。パスに - があるときは、すべて標準エラー出力に\n"
    "出ます。\n"
    "\n"
    "終了ステータス: すべてのファイルを変換できたときは 0、変換できなかった\n"
    "ファイルがあるとき、パスが何も指していないか .txt ファイルを含まないとき、\n"
    "またはフォルダーを読めなかったときは 1、コマンドラインが誤っているか\n"
    "出力フォルダーに書き込めないときは 2。\n";
