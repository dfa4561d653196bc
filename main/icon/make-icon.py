#!/usr/bin/env python3
"""Draws the program's icon, a log sheet with an arrow turning it into a
shorter one, as a 32x32 XPM of a few colours. Run it after changing the
drawing: icon/make-icon.py > icon/mainicon.xpm"""

W = H = 32
PALETTE = {
    ".": "None",      # transparent
    "k": "#202020",   # outline
    "w": "#FFFFFF",   # paper
    "g": "#C0C0C0",   # paper shade
    "b": "#2050C0",   # text lines
    "r": "#E04020",   # arrow
    "y": "#F0D020",   # arrow highlight
}

grid = [["."] * W for _ in range(H)]


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            grid[y][x] = c


def frame(x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1):
        grid[y0][x] = grid[y1][x] = c
    for y in range(y0, y1 + 1):
        grid[y][x0] = grid[y][x1] = c


# The long chat log, behind.
rect(2, 1, 19, 26, "w")
frame(2, 1, 19, 26, "k")
rect(18, 2, 18, 25, "g")
for y in range(4, 25, 3):
    rect(4, y, 16 - (y % 4), y, "b")

# The compact log, in front.
rect(12, 14, 29, 30, "w")
frame(12, 14, 29, 30, "k")
rect(28, 15, 28, 29, "g")
for y in (17, 20, 23, 26):
    rect(14, y, 25, y, "b")

# The arrow from the one to the other: a shaft and a head pointing down.
rect(24, 1, 27, 6, "r")
rect(24, 1, 24, 6, "y")
for i in range(5):
    rect(21 + i, 7 + i, 30 - i, 7 + i, "r")

print("/* XPM */")
print("static const char *mainicon[] = {")
print(f'"{W} {H} {len(PALETTE)} 1",')
for key, colour in PALETTE.items():
    print(f'"{key} c {colour}",')
print(",\n".join(f'"{"".join(row)}"' for row in grid))
print("};")
