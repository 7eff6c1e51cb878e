#!/usr/bin/env python3
"""Writes Pimbrel's application icon to the .ico path given as the only argument.

The picture (a dark rounded tile with a blue prompt chevron and a white cursor
bar) is drawn procedurally with signed-distance shapes, so every size stays
crisp and the output is byte-identical on every run. The 256 px image is stored
as PNG, the smaller ones as 32 bpp DIBs with an AND mask.
"""

import struct
import sys
import zlib

SIZES = (256, 48, 32, 24, 16)

TILE = (32, 36, 46)
CHEVRON = (64, 156, 255)
CURSOR = (240, 244, 250)


def box_distance(px, py, cx, cy, hw, hh, radius):
    """Signed distance to a rounded rectangle centred on (cx, cy)."""
    qx = abs(px - cx) - (hw - radius)
    qy = abs(py - cy) - (hh - radius)
    outside = (max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2) ** 0.5
    return outside + min(max(qx, qy), 0.0) - radius


def segment_distance(px, py, ax, ay, bx, by, half_width):
    """Signed distance to a thick line segment with round caps."""
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5 - half_width


def shapes(px, py):
    """Distances (in icon units, 0..1) to each layer, back to front."""
    tile = box_distance(px, py, 0.5, 0.5, 0.47, 0.47, 0.16)
    chevron = min(
        segment_distance(px, py, 0.24, 0.30, 0.48, 0.50, 0.055),
        segment_distance(px, py, 0.48, 0.50, 0.24, 0.70, 0.055),
    )
    cursor = box_distance(px, py, 0.66, 0.68, 0.12, 0.045, 0.01)
    return ((tile, TILE), (chevron, CHEVRON), (cursor, CURSOR))


def render(size):
    """Returns size*size RGBA tuples, top row first."""
    pixels = []
    for y in range(size):
        for x in range(size):
            px, py = (x + 0.5) / size, (y + 0.5) / size
            r = g = b = a = 0.0
            for distance, colour in shapes(px, py):
                # Half-pixel ramp across the edge gives cheap antialiasing.
                cover = min(max(0.5 - distance * size, 0.0), 1.0)
                out_a = cover + a * (1.0 - cover)
                if out_a > 0.0:
                    keep = a * (1.0 - cover)
                    r = (colour[0] * cover + r * keep) / out_a
                    g = (colour[1] * cover + g * keep) / out_a
                    b = (colour[2] * cover + b * keep) / out_a
                a = out_a
            pixels.append((round(r), round(g), round(b), round(a * 255)))
    return pixels


def png(size, pixels):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(
        b"\0" + b"".join(bytes(p) for p in pixels[y * size:(y + 1) * size])
        for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, pixels):
    mask_stride = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # DIB rows run bottom-up
        row = pixels[y * size:(y + 1) * size]
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    # BITMAPINFOHEADER; the height covers both the colour image and the mask.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append(png(size, pixels) if size >= 256 else dib(size, pixels))

    offset = 6 + 16 * len(SIZES)
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    for size, data in zip(SIZES, images):
        dim = size % 256  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)

    with open(sys.argv[1], "wb") as out:
        out.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
