#!/usr/bin/env python3
"""Writes the fuzzer's block-boundary seeds into fuzz/seeds/.

Each seed is one of a few small logs full of the cases that a block end
can split: a CR inside a tag, a CR LF pair, a tag cut after any of its
bytes, the "(" that ends a name, the "(" or full-width "（" that opens a
player remark, an empty message. It is shifted by 0 to b-1 empty lines
for a block size b, so that across the seeds of one size a block ends
at every position of every line. The first byte holds the options (low
four bits) and the index of b in the fuzzer's table of block sizes (high
four bits).

Run it from anywhere; it replaces the seeds it made before.
"""
import pathlib

SEEDS = pathlib.Path(__file__).resolve().parent / "seeds"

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

# Options: both channels, party only, public only, each with and without
# dropping player remarks; the short log is about the remarks, with both
# channels.
OPTIONS = [0x09, 0x0A, 0x0C, 0x01, 0x02, 0x04]
OPTIONS_OF = {"short": [0x09]}
# The fuzzer's table of block sizes, in its order.
TINY_BLOCKS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 23, 32, 64]
BLOCK_SIZES = [1, 2, 3, 7, 8, 9, 16]


def main():
    for old in SEEDS.glob("blocks-*"):
        old.unlink()
    count = 0
    for name, log in LOGS.items():
        for size in BLOCK_SIZES:
            for shift in range(size):
                options_of_log = OPTIONS_OF.get(name, OPTIONS)
                options = options_of_log[count % len(options_of_log)]
                seed = bytes([options | TINY_BLOCKS.index(size) << 4]) + b"\n" * shift + log
                (SEEDS / f"blocks-{name}-b{size}-s{shift}").write_bytes(seed)
                count += 1


if __name__ == "__main__":
    main()
