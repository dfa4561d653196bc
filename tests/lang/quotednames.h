#pragma once

#include <string>

// Names and how the command line prints them. A name without a control
// character stays as it is, whatever else it holds; one with a control
// character is quoted as `ls --quoting-style=shell-escape` shows it, except
// where LsDiffers: for a name that holds a quote mark and ends in an
// escape, coreutils' ls (9.1) puts a redundant '' first when the name
// begins with plain text, and leaves the first escape inside plain quotes
// when it begins with one, where a shell reads it back as another name;
// and it shows the bidirectional controls as they are.
struct TQuotedName {
    std::string Name;
    std::string Printed;
    bool LsDiffers = false;
};

inline const TQuotedName QuotedNames[] = {
    // Plain names: no quoting for what only a shell would mind.
    {"important.txt", "important.txt"},
    {"a b.txt", "a b.txt"},
    {"it's \"so\".txt", "it's \"so\".txt"},
    {"$HOME;*?[x]\\.txt", "$HOME;*?[x]\\.txt"},
    {"日本語.txt", "日本語.txt"},
    {"\xc2\xa0nbsp.txt", "\xc2\xa0nbsp.txt"},
    // Bytes that are no UTF-8 pass as they are, unless one is 0x80-0x9F.
    {"\xfe\xff.txt", "\xfe\xff.txt"},
    {"\xe0\xa0.txt", "\xe0\xa0.txt"},
    // Characters near the unsafe ones stay plain: U+2027, U+202F, U+2065,
    // U+206A, U+00A0.
    {"a\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "a\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    // A control character anywhere quotes the whole name.
    {"x\nimportant.txt", "'x'$'\\n''important.txt'"},
    {"\nx", "''$'\\n''x'"},
    {"x\n", "'x'$'\\n'"},
    {"\n", "''$'\\n'"},
    {"a\tb", "'a'$'\\t''b'"},
    {"a\r", "'a'$'\\r'"},
    {"\a\b\f\v", "''$'\\a\\b\\f\\v'"},
    {"a\x01\x02"
     "b",
     "'a'$'\\001\\002''b'"},
    {"a\x1b[31mred", "'a'$'\\033''[31mred'"},
    {"\x1f\n", "''$'\\037\\n'"},
    {"a\x7f"
     "b",
     "'a'$'\\177''b'"},
    {std::string("a\0b", 3), "'a'$'\\000''b'"},
    // C1 controls, U+0080-U+009F, in UTF-8.
    {"\xc2\x80z", "''$'\\302\\200''z'"},
    {"a\xc2\x9f", "'a'$'\\302\\237'"},
    // A raw byte 0x80-0x9F, a C1 control to an 8-bit terminal (0x9B opens
    // an escape sequence there), quotes the name: most Shift-JIS names
    // among them, whose lead bytes take these values (0x5C ends "ソ").
    {"a\x9b"
     "31mred",
     "'a'$'\\233''31mred'"},
    {"\x80", "''$'\\200'"},
    {"\x83\x5c\x82\xa0.txt", "''$'\\203''\\'$'\\202\\240''.txt'"},
    // Within a UTF-8 character such a byte is a trail byte: "た".
    {"\xe3\x81\x9f", "\xe3\x81\x9f"},
    // A line or paragraph separator, which a name could use to print a
    // false report line of its own, and the bidirectional controls, which
    // make a line read in another order.
    {"a\xe2\x80\xa8"
     "b: done",
     "'a'$'\\342\\200\\250''b: done'"},
    {"\xe2\x80\xa9", "''$'\\342\\200\\251'"},
    {"a\xe2\x80\xaetxt.exe", "'a'$'\\342\\200\\256''txt.exe'", true},
    {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
     "''$'\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255'", true},
    {"x\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
     "'x'$'\\342\\201\\246\\342\\201\\247\\342\\201\\250\\342\\201\\251'", true},
    // Once quoted, what is no UTF-8 is escaped too, and the rest stays.
    {"\x83\x5c\n", "''$'\\203''\\'$'\\n'"},
    {"a\xfe\n", "'a'$'\\376\\n'"},
    {"\xe3\x81\n", "''$'\\343\\201\\n'"},
    {"\xed\xa0\x80\n", "''$'\\355\\240\\200\\n'"},
    {"\xc0\xaf\n", "''$'\\300\\257\\n'"},
    {"日本\n語", "'日本'$'\\n''語'"},
    {"\n\xc2\xa0", "''$'\\n''\xc2\xa0'"},
    {"a b\nc", "'a b'$'\\n''c'"},
    {"$a\n", "'$a'$'\\n'"},
    // Quote marks, after plain text and after escapes.
    {"'a\n", "''\\''a'$'\\n'"},
    {"\na'b", "''$'\\n''a'\\''b'"},
    {"a\n'b", "'a'$'\\n'\\''b'"},
    {"\n'", "''$'\\n'\\'''"},
    {"x\n''y", "'x'$'\\n'\\'''\\''y'"},
    {"a'\nb'c", "'a'\\'''$'\\n''b'\\''c'"},
    {"it's\n", "'it'\\''s'$'\\n'", true},
    {"\n'\n", "''$'\\n'\\'''$'\\n'", true},
    // An empty name is seen, as a shell writes it (no file has it, so ls
    // never shows one).
    {"", "''", true},
};
