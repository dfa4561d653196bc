#!/usr/bin/env python3
"""Makes the .ico that the Windows program carries as MAINICON: the drawn
32x32, 16-colour icon (mainicon.xpm, from make-icon.py) as a bitmap, and
the other sizes as PNGs rendered from tavimor.svg, which Windows takes
from Vista on. Run it after redrawing either:
  for s in 16 48 256; do rsvg-convert -w $s -h $s icon/tavimor.svg -o /tmp/$s.png; done
  icon/make-ico.py icon/mainicon.xpm icon/mainicon.ico /tmp/16.png /tmp/48.png /tmp/256.png"""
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
    source, target, pngs = sys.argv[1], sys.argv[2], sys.argv[3:]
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
    # (size, colour count, bits per pixel, bytes), smallest first.
    images = [(32, 16, 4, header + palette_bytes + colour_bits + mask_bits)]
    for path in pngs:
        data = open(path, "rb").read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit(f"make-ico: not a PNG: {path}")
        png_width, png_height = struct.unpack(">II", data[16:24])
        if png_width != png_height or png_width > 256 or png_width == 32:
            sys.exit(f"make-ico: {path} must be square, at most 256 and not 32 pixels")
        images.append((png_width, 0, 32, data))
    images.sort()

    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for size, colours, bits, data in images:
        # An entry of 256 pixels is written as 0.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(target, "wb") as out:
        out.write(directory + b"".join(data for _, _, _, data in images))


main()
