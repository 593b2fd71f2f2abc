#!/usr/bin/python3
"""Writes HandPointer.cur, the credits panel's pointing hand: one cursor file holding three
32 x 32 images of the same drawing (256 colours, 24-bit and 32-bit true colour), each with its
AND mask, hot spot (4, 0) at the tip of the index finger.

    make_hand_cursor.py [OUT]        write the file (default: HandPointer.cur beside this script)
    make_hand_cursor.py --check FILE exit 1 when FILE is not what this script writes

The output is committed beside the script; the check keeps the two from drifting apart.
"""
import struct
import sys
from pathlib import Path

SIZE = 32
HOT_SPOT = (4, 0)

# Colours of the drawing, as (blue, green, red) the way a bitmap stores them.
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
SHADE = (200, 200, 200)   # the cuff and the side of the fist turned away from the light
PALETTE = [BLACK, WHITE, SHADE]


def rounded(x0, y0, x1, y1, r):
    """Pixels of [x0, x1) x [y0, y1) with corners rounded by radius r (tested at pixel centres)."""
    def inside(x, y):
        px, py = x + 0.5, y + 0.5
        if not (x0 <= px <= x1 and y0 <= py <= y1):
            return False
        cx = min(max(px, x0 + r), x1 - r)
        cy = min(max(py, y0 + r), y1 - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    return inside


# The hand, index finger up: the finger, three folded fingers, the thumb across the palm's
# left side, the palm and the cuff.
FINGER = rounded(1, 0, 8, 17, 3.5)
FOLDED = [rounded(7, 10, 12, 20, 2.5), rounded(11, 11, 16, 21, 2.5), rounded(15, 13, 20, 22, 2.5)]
THUMB = rounded(0, 15, 6, 22, 2.5)
PALM = rounded(2, 15, 20, 27, 3)
CUFF = rounded(5, 26, 18, 32, 1)
SHAPES = [FINGER, *FOLDED, THUMB, PALM, CUFF]


def filled(x, y):
    return 0 <= x < SIZE and 0 <= y < SIZE and any(shape(x, y) for shape in SHAPES)


def colour_at(x, y):
    """The drawing's colour at (x, y), top row first, or None where the cursor is transparent."""
    if not filled(x, y):
        return None
    if not all(filled(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return BLACK  # outline
    if y == 26:
        return BLACK  # where the cuff meets the palm
    # The creases between the folded fingers and the edge of the index finger.
    if (x == 7 and 11 <= y <= 16) or (x == 11 and 12 <= y <= 18) or (x == 15 and 14 <= y <= 19):
        return BLACK
    if y > 26 or x >= 18:
        return SHADE
    return WHITE


def picture():
    return [[colour_at(x, y) for x in range(SIZE)] for y in range(SIZE)]


def row_bytes(bits):
    return (SIZE * bits + 31) // 32 * 4


def and_mask(rows):
    """1 bit per pixel, 1 where the screen shows through; bottom row first, rows padded to 32 bits."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(row_bytes(1))
        for x, c in enumerate(row):
            if c is None:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def colour_image(rows, bits):
    """The XOR image, bottom row first: black where transparent, so the screen stays as it is."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for c in row:
            if bits == 8:
                line.append(PALETTE.index(c) if c is not None else 0)
            elif bits == 24:
                line += bytes(c or BLACK)
            else:
                line += bytes(c or BLACK) + bytes([0 if c is None else 255])
        line += bytes(row_bytes(bits) - len(line))
        out += line
    return bytes(out)


def image(rows, bits):
    """One cursor image: BITMAPINFOHEADER (height counts the image and the mask), colour table
    (8 bits only), XOR image, AND mask."""
    colours = 256 if bits == 8 else 0
    pixels = colour_image(rows, bits)
    mask = and_mask(rows)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, bits, 0, len(pixels) + len(mask), 0, 0, colours, 0)
    table = b''
    if bits == 8:
        table = b''.join(bytes(c) + b'\0' for c in PALETTE) + bytes(4 * (256 - len(PALETTE)))
    return header + table + pixels + mask


def cursor_file():
    rows = picture()
    images = [image(rows, bits) for bits in (8, 24, 32)]
    # ICONDIR (type 2: cursor), then one 16-byte entry per image, then the images.
    out = struct.pack('<HHH', 0, 2, len(images))
    offset = 6 + 16 * len(images)
    for data in images:
        out += struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, HOT_SPOT[0], HOT_SPOT[1], len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def main(argv):
    default = Path(__file__).with_name('HandPointer.cur')
    data = cursor_file()
    if len(argv) == 2 and argv[0] == '--check':
        if Path(argv[1]).read_bytes() != data:
            sys.stderr.write(f'{argv[1]}: not what {Path(__file__).name} writes; run it again and commit the result\n')
            return 1
        return 0
    if len(argv) > 1 or (argv and argv[0].startswith('-')):
        sys.stderr.write('usage: make_hand_cursor.py [OUT] | --check FILE\n')
        return 2
    Path(argv[0] if argv else default).write_bytes(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
