#pragma once

// Logs, each with the options it is converted with and what it gives: the
// table that the conversion's own tests run through ConvertFile and in
// blocks of every size, and the command line's through the real program,
// from a file and as a filter.
#include <ostream>
#include <string>
#include <vector>

#include "conversionoptions.h"
#include "recordingbox.h"
#include "testoptions.h"

struct TConversionCase {
    const char* Name;
    ConversionOptions Options;
    std::string Input;
    std::string Output;
    TReport Report = Completed;
};

inline void PrintTo(const TConversionCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Header lines as the game writes them: a timestamp, the tag, the padding
// that the name field skips, then "name(id)".
inline const std::vector<TConversionCase> ConversionCases = {
    {"EmptyInput", Both, "", ""},
    {"NoSelectedTag", PartyOnly, "12:00 <Public> Bob(7)\r\nhi\r\n12:01 <Guild>  Eve(3)\r\nyo\r\n", ""},
    {"NoChannelSelected", NoChannel, "<Party>  Al(1)\r\nhi\r\n<Public> Bo(2)\r\nho\r\n", ""},
    {"PartyAndPublicInOrder", Both,
     "12:00 <Party>  Alice(12)\r\nhello\r\n12:01 <Guild>  Eve(3)\r\nnot this\r\n12:02 <Public> Bob(7)\r\nhi all\r\n",
     "Alice:hello\r\nBob:hi all\r\n"},
    {"NameFieldNineBytesAfterEitherTag", Both, "<Party>XYName1(1)\n1\n<Public>XName2(2)\n2\n",
     "Name1:1\r\nName2:2\r\n"},
    {"HeaderEndingInsideTheNineBytes", Both, "<Party> \nmsg\n<Public>\nmsg2\n", ":msg\r\n:msg2\r\n"},
    {"NameUpToLastParen", Both, "<Party>  A(B)C(D)\nm1\n<Party>  Plain\nm2\n<Party>  (x)\nm3\n",
     "A(B)C:m1\r\nPlain:m2\r\n:m3\r\n"},
    {"BothTagsPublicOnlyCutsAtPublic", PublicOnly, "<Public> <Party>  N(1)\nm\n", "<Party>  N:m\r\n"},
    {"BothTagsPartyFirstEvenWhenSecond", Both, "<Public> <Party>  N(1)\nm\n", "N:m\r\n"},
    {"BothTagsPartyOnly", PartyOnly, "<Public> x <Party>  N(1)\nm\n", "N:m\r\n"},
    {"SkippedHeaderMessageExaminedAsHeader", PartyOnly, "<Public> P(1)\n<Party>  Q(2)\nmsg\n<Party>  R(3)\nr\n",
     "Q:msg\r\nR:r\r\n"},
    {"MessageLineNeverSearchedForTags", Both, "<Party>  A(1)\n<Public> B(2)\nm\n", "A:<Public> B(2)\r\n"},
    {"PlayerRemarksDropped", ExceptPlSay(Both),
     "<Party>  A(1)\n(afk)\n<Party>  B(2)\n\x81\x69\x82\xa0\x81\x6a\n<Party>  C(3)\n (spaced)\n<Party>  D(4)\nx\x81\x69y\n",
     "C: (spaced)\r\nD:x\x81\x69y\r\n"},
    {"PlayerRemarksKeptWithoutTheOption", Both, "<Party>  A(1)\n(afk)\n", "A:(afk)\r\n"},
    {"EmptyMessageKeptWithoutTheOption", Both, "<Party>  A(1)\n\n<Party>  B(2)\nb\n", "A:\r\nB:b\r\n"},
    {"EmptyMessageIsInvalidWithTheOption", ExceptPlSay(Both),
     "<Party>  A(1)\na\n<Public> B(2)\nb\n<Party>  C(3)\nc\n<Party>  D(4)\n\n<Party>  E(5)\ne\n",
     "A:a\r\nB:b\r\nC:c\r\n", InvalidEntry(4)},
    {"OnlyWrittenEntriesCount", ExceptPlSay(Both),
     "noise\n<Party>  A(1)\n(drop)\n<Guild>  G(9)\ng\n<Party>  B(2)\nb\nmore noise\n<Public> C(3)\n\n", "B:b\r\n",
     InvalidEntry(2)},
    {"HeaderAsLastLineGetsEmptyMessage", Both, "<Party>  A(1)\r\n", "A:\r\n"},
    {"HeaderAsLastLineIsInvalidWithTheOption", ExceptPlSay(Both), "<Party>  A(1)\r\n", "", InvalidEntry(1)},
    {"UnterminatedLastHeaderDropped", Both, "<Party>  A(1)\na\n<Party>  B(2)", "A:a\r\n"},
    {"UnterminatedLastMessageConverted", Both, "<Party>  A(1)\r\nlast", "A:last\r\n"},
    {"CarriageReturnsDropped", Both, "<Party>\r  A(1)\r\r\nm\rs\r\n", "A:ms\r\n"},
    {"Cp932BytesPassUnchanged", Both,
     "<Party>  \x83\x5c\x83\x74\x83\x42\x81\x5b(\x82\x50)\r\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n",
     "\x83\x5c\x83\x74\x83\x42\x81\x5b:\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n"},
    {"NulAndEofBytePassThrough", Both, std::string("<Party>  A\0(1)\nx\x1ay\nz\n", 21),
     std::string("A\0:x\x1ay\r\n", 8)},
    // A CR counts for nothing, also between the bytes of a tag, of a name
    // or of the "（" that opens a remark.
    {"CarriageReturnInsideTheTag", Both, "<Par\rty>  A(1)\nm\n<Pub\r\rlic> B(2)\nn\n", "A:m\r\nB:n\r\n"},
    {"CarriageReturnInsideTheName", Both, "<Party>  N\ra(m\re(1)\r\nm\r\n", "Na(me:m\r\n"},
    {"CarriageReturnsBeforeARemark", ExceptPlSay(Both),
     "<Party>  A(1)\n\r(afk)\n<Party>  B(2)\n\x81\r\x69x\n<Party>  C(3)\n\r\rc\n", "C:c\r\n"},
    {"CarriageReturnsOnlyAreAnEmptyMessage", ExceptPlSay(Both), "<Party>  A(1)\n\r\r\n", "", InvalidEntry(1)},
    {"LeadByteAloneIsNoRemark", ExceptPlSay(Both), "<Party>  A(1)\n\x81\n<Party>  B(2)\n\x81(\n<Party>  C(3)\n\x81",
     "A:\x81\r\nB:\x81(\r\nC:\x81\r\n"},
    {"BrokenTagsAreNoTags", Both, "<Part <Party <Publi <Pub\nx\n<<Party>  A(1)\na\n<Party\r\n>  B\nb\n", "A:a\r\n"},
    {"PublicTagThenPartyTag", Both, "<Public><Party>  A(1)\na\n<Public>  <Party\n>\n", "A:a\r\n <Party:>\r\n"},
    {"TagCutByTheLineBreak", Both, "<Public\r\n>Name\nm\n", ""},
    {"TagAtTheEndOfTheLine", Both, "x<Party>\nm\nx<Public>\r\nn\n", ":m\r\n:n\r\n"},
};
