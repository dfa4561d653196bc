#!/usr/bin/env python3
"""Writes the fuzzer's block-boundary seeds into fuzz/seeds/.

Each seed is one of a few small logs full of the cases that a block end
can split: a CR inside a tag, a CR LF pair, a tag cut after any of its
bytes, the "(" that ends a name, the "(" or full-width "（" that opens a
player remark, an empty message. It is shifted by 0 to b-1 empty lines
for a block size b, so that across the seeds of one size a block ends
at every position of every line. Beside them, a few whole logs with the
options they are about. Each seed opens as the fuzzer reads it: the
options, one bit per row of the table of options (options/optiontable.h,
read here so that a new row needs nothing of this script), and the index of
b in the fuzzer's table of block sizes.

Run it from anywhere; it replaces the seeds it made before.
"""
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
SEEDS = HERE / "seeds"

# The rows of the table in order: each one's field and group.
ROWS = re.findall(r"\{&ConversionOptions::(\w+),\s*\"--[\w-]+\",\s*TOptionGroup::(\w+)",
                  (HERE.parent / "options" / "optiontable.h").read_text())
FIELDS = [field for field, _ in ROWS]
# As in the fuzzer: the first four rows in the first byte's low bits, the
# block size's index in its high bits, later rows eight a byte after it.
ROWS_IN_FIRST_BYTE = 4


def header(fields, block_index):
    """The fuzzer's opening bytes for the options that are on."""
    later = max(0, len(ROWS) - ROWS_IN_FIRST_BYTE)
    data = bytearray(1 + (later + 7) // 8)
    data[0] = block_index << 4
    for field in fields:
        row = FIELDS.index(field)
        if row < ROWS_IN_FIRST_BYTE:
            data[0] |= 1 << row
        else:
            data[1 + (row - ROWS_IN_FIRST_BYTE) // 8] |= 1 << ((row - ROWS_IN_FIRST_BYTE) % 8)
    return bytes(data)


LOGS = {
    "split": (
        b"<Par\rty>  Na(me(1)\r\n"          # CR inside the party tag
        b"\r(afk)\r\n"                      # a remark behind a CR
        b"x <Public> Pu\rb(2)\r\n"          # CR inside the name
        b"\x81\r\x69\x82\xa0\r\n"           # full-width paren split by a CR
        b"<Pub<Public><Party> Z(3\r\n"      # a broken tag, then both
        b"\x81x\r\n"                        # a lead byte that opens no remark
        b"<Party>\r\n"                      # the field starts past the end
        b"m\r\r\n"
        b"<Public\r>\r\n"                   # a tag cut by the line break
        b"<Party>  L(4)\r\n"
        b"\r\n"                             # empty message: invalid
        b"<Party>  After(5)\r\nlost\r\n"
    ),
    # Header lines short enough to lie whole in a block of 16 or more,
    # so that one can end right at the block's end while its message must
    # still decide whether it is a player remark.
    "short": (
        b"<Party>A(1\r\n" b"ok\r\n"
        b"<Public>B\n" b"\x81\r\n"             # kept: a lead byte alone
        b"<Party>\n" b"\x81\x69\n"             # dropped
        b"<Public>Cc(\n" b"\r(no\n"            # dropped
        b"<Party>Dd\r\n" b"\x81\rx\n"          # kept
        b"<Public>E\n" b"\x81\r\x69\n"         # dropped
        b"<Party>F(\n" b"yes\n"
        b"<Public>G\r\n" b"\r\r\n"            # empty: invalid
    ),
    "tail": (
        b"<Public> <Party>  A(B)C(D)\r\n"
        b"(x\r\n"
        b"<<Party><Party>  Twice(1)\n"
        b"\x81\n"
        b"noise <Part y> <Publi c>\r\n"
        b"<Public>  P((q)\r\n"
        b"\x81\x69\r\n"
        b"<Party>  Last(9)\r\n"
        b"end without a line break"
    ),
}

# Options: each channel with every choice of the options of no group, all
# of them on first; the short log is about the remarks, with both channels.
CHANNELS = [field for field, group in ROWS if group == "Channel"]
ALONE = [field for field, group in ROWS if group == "None"]
OPTIONS = [
    [channel] + [field for bit, field in enumerate(ALONE) if mask >> bit & 1]
    for mask in reversed(range(1 << len(ALONE)))
    for channel in CHANNELS
]
OPTIONS_OF = {"short": [["PartyAndPublic", "ExceptPlSay"]]}

# Whole logs, each with the options it is about, read in one block.
WHOLE = {
    "both": (["PartyAndPublic"], b"<Party>  A(1)\r\nhello\r\n<Public> B(2)\r\n(hi)\r\n"),
    "partyonly-except": (
        ["PartyOnly", "ExceptPlSay"],
        b"<Public> <Party>  A(B)C(D)\r\n\x81ix\r\n<Party>  E\r\n\r\n",
    ),
    "publiconly-except": (["PublicOnly", "ExceptPlSay"], b"<Public>\n\n<Public> x\nlast"),
}
# The fuzzer's table of block sizes, in its order.
TINY_BLOCKS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 23, 32, 64]
BLOCK_SIZES = [1, 2, 3, 7, 8, 9, 16]


def main():
    for old in SEEDS.glob("blocks-*"):
        old.unlink()
    if not ROWS:
        raise SystemExit("make-seeds.py: no rows found in options/optiontable.h")
    count = 0
    for name, log in LOGS.items():
        for size in BLOCK_SIZES:
            for shift in range(size):
                options_of_log = OPTIONS_OF.get(name, OPTIONS)
                options = options_of_log[count % len(options_of_log)]
                seed = header(options, TINY_BLOCKS.index(size)) + b"\n" * shift + log
                (SEEDS / f"blocks-{name}-b{size}-s{shift}").write_bytes(seed)
                count += 1
    for name, (options, log) in WHOLE.items():
        (SEEDS / name).write_bytes(header(options, 0) + log)


if __name__ == "__main__":
    main()
