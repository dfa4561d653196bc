#!/usr/bin/env python3
"""Turns the drawn icon (mainicon.xpm, from make-icon.py) into the 32x32,
16-colour .ico that the Windows program carries as MAINICON. Run it after
redrawing: icon/make-ico.py icon/mainicon.xpm icon/mainicon.ico"""
import re
import struct
import sys


def read_xpm(path):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="ascii").read())
    width, height, colours, per_pixel = map(int, strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, rest = line[:per_pixel], line[per_pixel:].split()
        palette[key] = rest[rest.index("c") + 1]
    rows = [[row[x * per_pixel:(x + 1) * per_pixel] for x in range(width)]
            for row in strings[1 + colours:1 + colours + height]]
    return width, height, palette, rows


def main():
    source, target = sys.argv[1], sys.argv[2]
    width, height, palette, rows = read_xpm(source)
    if (width, height) != (32, 32):
        sys.exit("make-ico: the icon must be 32x32")
    # Index 0 is black, under the transparent pixels; the drawn colours follow.
    table = [(0, 0, 0)]
    index = {}
    for key, colour in palette.items():
        if colour.lower() == "none":
            continue
        rgb = tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
        if rgb not in table:
            table.append(rgb)
        index[key] = table.index(rgb)
    if len(table) > 16:
        sys.exit("make-ico: more than 16 colours")
    table += [(0, 0, 0)] * (16 - len(table))

    colour_bits = b""
    mask_bits = b""
    for row in reversed(rows):  # bitmaps run bottom-up
        line = bytearray()
        for x in range(0, width, 2):
            line.append(index.get(row[x], 0) << 4 | index.get(row[x + 1], 0))
        colour_bits += bytes(line)
        mask = 0
        for x in range(width):
            mask = mask << 1 | (row[x] not in index)
        mask_bits += mask.to_bytes(4, "big")

    palette_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in table)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         len(colour_bits) + len(mask_bits), 0, 0, 16, 0)
    image = header + palette_bytes + colour_bits + mask_bits
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 22)
    with open(target, "wb") as out:
        out.write(directory + image)


main()
