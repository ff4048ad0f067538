#!/usr/bin/python3
"""Makes the PNG, GIF and JPEG pictures of the codec tests in FOLDER (run by the test itself).

PNGs are written here chunk by chunk, so that every colour type, bit depth, Adam7 interlacing
and any chunk can be had; GIFs and JPEGs through PIL. Every picture is 300x200 unless said
otherwise. The "quadrant" pictures are red, green / blue, white; "reddish" pictures are noise
around (200, 25, 25), so that any run of their rows averages to that and a cut shows where
it falls in the file.

Usage: codec_fixtures.py FOLDER [NAME...]   (NAME: one of the pictures made only on demand)
"""
import os
import random
import struct
import sys
import tempfile
import zlib

from PIL import Image

WIDTH, HEIGHT = 300, 200
RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)


def quadrants(tl, tr, bl, br, width=WIDTH, height=HEIGHT):
    """Rows of pixels (tuples), one value for each quadrant."""
    return [[(tl if y < height // 2 else bl) if x < width // 2 else (tr if y < height // 2 else br)
             for x in range(width)] for y in range(height)]


def reddish(seed, width=WIDTH, height=HEIGHT):
    rng = random.Random(seed)
    return [[(rng.randint(150, 250), rng.randint(0, 50), rng.randint(0, 50)) for _ in range(width)]
            for _ in range(height)]


# --- PNG ---------------------------------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def pack_row(pixels, depth):
    """One row's samples (a flat list) at a bit depth of 1, 2, 4, 8 or 16."""
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in pixels)
    if depth == 8:
        return bytes(pixels)
    out, acc, bits = bytearray(), 0, 0
    for v in pixels:
        acc = (acc << depth) | v
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


# Adam7: (first column, first row, column step, row step) of each pass.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def png(rows, colour_type, depth=8, interlaced=False, palette=None, trns=None, before_idat=b""):
    """A PNG of `rows` (lists of per-pixel sample tuples), filter type 0 throughout."""
    height, width = len(rows), len(rows[0])
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        if x0 >= width or y0 >= height:
            continue
        for y in range(y0, height, dy):
            samples = [s for x in range(x0, width, dx) for s in rows[y][x]]
            raw += b"\0" + pack_row(samples, depth)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                      1 if interlaced else 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += before_idat
    data = zlib.compress(bytes(raw), 9)
    # Several IDAT chunks, as most writers make them.
    for i in range(0, len(data), 8192):
        out += chunk(b"IDAT", data[i:i + 8192])
    return out + chunk(b"IEND", b"")


def huge_ztxt(inflated):
    """A zTXt chunk whose text inflates to `inflated` bytes."""
    squeeze = zlib.compressobj(9)
    parts, block = [], b"a" * (1 << 20)
    for _ in range(inflated >> 20):
        parts.append(squeeze.compress(block))
    parts.append(squeeze.flush())
    return chunk(b"zTXt", b"Comment\0\0" + b"".join(parts))


def big_png(width, height, interlaced=False, alpha=False):
    """A large RGB (or RGBA) PNG made quickly: a gradient across, the same row all the way down,
    so that a decode takes a while for a stop to arrive during it."""
    pixel = (lambda x: (x * 255 // width, 40, 40, 200)) if alpha else (
        lambda x: (x * 255 // width, 40, 40))
    raw = bytearray()
    for x0, y0, dx, dy in ADAM7 if interlaced else [(0, 0, 1, 1)]:
        if x0 < width and y0 < height:
            row = b"\0" + bytes(v for x in range(x0, width, dx) for v in pixel(x))
            raw += row * len(range(y0, height, dy))
    data = zlib.compress(bytes(raw), 1)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0,
                                      1 if interlaced else 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))


def panorama_png(width, height):
    """An RGB PNG of `width` x `height`: a gradient across in its first row, every row below
    the same (filtered Up, all zeros), so that even 200000 x 500 is made in a moment."""
    first = b"\0" + bytes(v for x in range(width) for v in (x * 255 // width, 90, 160))
    squeeze = zlib.compressobj(1)
    parts = [squeeze.compress(first)]
    same = b"\2" + bytes(3 * width)
    parts += [squeeze.compress(same) for _ in range(height - 1)]
    parts.append(squeeze.flush())
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b""))


# Pictures too slow to make for every test process: made when asked for by name.
ON_DEMAND = {
    # Its thumbnail 200 high would be 80000 wide: more than a JPEG can hold.
    "panorama.png": lambda: panorama_png(200000, 500),
    # 65,500 wide: a thumbnail of the longest side a JPEG holds.
    "wide.png": lambda: panorama_png(65500, 4),
}


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main(folder):
    q = quadrants(RED, GREEN, BLUE, WHITE)
    pngs = {
        "rgb8.png": png(q, 2),
        # Index 3 is transparent: the bottom right quadrant.
        "palette-trns.png": png(quadrants((0,), (1,), (2,), (3,)), 3, palette=[RED, GREEN, BLUE,
                                (0, 0, 0)], trns=b"\xff\xff\xff\x00"),
        # Black, transparent / grey 100, black at half alpha.
        "grey-alpha.png": png(quadrants((0, 255), (0, 0), (100, 255), (0, 128)), 4),
        "rgb16.png": png([[tuple(v * 257 for v in p) for p in row] for row in q], 2, depth=16),
        # RGBA at 16 bits: its alpha stripped to 8 bits too.
        "rgba16.png": png(quadrants((65535, 0, 0, 65535), (0, 65535, 0, 0), (0, 0, 65535, 65535),
                                    (0, 0, 0, 32896)), 6, depth=16),
        # The same, interlaced: libpng's widest rows.
        "rgba16-interlaced.png": png(quadrants((65535, 0, 0, 65535), (0, 65535, 0, 0),
                                               (0, 0, 65535, 65535), (0, 0, 0, 32896)), 6,
                                     depth=16, interlaced=True),
        # Black, white / dark grey (1 of 3), light grey (2 of 3) at 2 bits.
        "grey2.png": png(quadrants((0,), (3,), (1,), (2,)), 0, depth=2),
        "interlaced.png": png(q, 2, interlaced=True),
        # Text that would inflate to 256 MB, before the image data.
        "ztxt.png": png(q, 2, before_idat=huge_ztxt(256 << 20)),
        "reddish.png": png(reddish(1), 2),
        "reddish-interlaced.png": png(reddish(2), 2, interlaced=True),
        "big.png": big_png(4000, 3000),
        # Interlaced, 48 MB as a whole picture: a decode that held it would show.
        "big-interlaced.png": big_png(4000, 3000, interlaced=True, alpha=True),
    }
    # The same picture of noise, with alpha, as it is and interlaced, at a size that leaves
    # every pass's last block short.
    rng = random.Random(8)
    noisy = [[tuple(rng.randrange(256) for _ in range(4)) for _ in range(301)] for _ in range(203)]
    pngs["noise-rgba.png"] = png(noisy, 6)
    pngs["noise-rgba-interlaced.png"] = png(noisy, 6, interlaced=True)
    for name, data in pngs.items():
        write(folder, name, data)

    # --- GIF ---------------------------------------------------------------------------------
    def gif(rows, colours):
        img = Image.new("P", (len(rows[0]), len(rows)))
        flat = [c for row in rows for c in row]
        img.putpalette([v for c in colours for v in c] + [0] * (768 - 3 * len(colours)))
        img.putdata([colours.index(c) for c in flat])
        return img

    four = [RED, GREEN, BLUE, WHITE]
    gif(q, four).save(os.path.join(folder, "quadrants.gif"), interlace=False)
    gif(q, four).save(os.path.join(folder, "interlaced.gif"), interlace=True)
    # The top left quadrant in the transparent index (drawn black).
    gif(quadrants((0, 0, 0), GREEN, BLUE, RED), [(0, 0, 0), GREEN, BLUE, RED]).save(
        os.path.join(folder, "transparent.gif"), transparency=0, interlace=False)
    # An animation: the quadrants, then two frames all blue.
    blue = gif(quadrants(BLUE, BLUE, BLUE, BLUE), four)
    gif(q, four).save(os.path.join(folder, "animated.gif"), save_all=True,
                      append_images=[blue, blue], duration=100, loop=0, interlace=False,
                      optimize=False, disposal=1)
    # 4000x3000, a gradient: long enough to decode for a stop to arrive while it does.
    big = Image.frombytes("P", (4000, 3000), bytes(x * 256 // 4000 for x in range(4000)) * 3000)
    big.putpalette([v for i in range(256) for v in (i, 40, 40)])
    big.save(os.path.join(folder, "big.gif"), interlace=False, optimize=False)
    big.save(os.path.join(folder, "big-interlaced.gif"), interlace=True, optimize=False)
    # A frame of 60000x10 at column 390 of a 400x300 screen: its first ten columns red, the
    # rest blue, which no pixel of the screen shows.
    wide = Image.frombytes("P", (60000, 10), (b"\0" * 10 + b"\1" * 59990) * 10)
    wide.putpalette([255, 0, 0, 0, 0, 255] + [0] * 762)
    with tempfile.SpooledTemporaryFile() as f:
        wide.save(f, "GIF", interlace=False, optimize=False)
        f.seek(0)
        data = bytearray(f.read())
    image = data.index(b"\x2c" + struct.pack("<HHHH", 0, 0, 60000, 10))
    data[6:10] = struct.pack("<HH", 400, 300)
    data[image + 1:image + 3] = struct.pack("<H", 390)
    write(folder, "past-edge.gif", bytes(data))
    rng = random.Random(4)
    shades = [(rng.randint(150, 250), rng.randint(0, 50), rng.randint(0, 50)) for _ in range(256)]
    noise = [[shades[rng.randrange(256)] for _ in range(WIDTH)] for _ in range(HEIGHT)]
    for interlace in (False, True):
        img = Image.new("P", (WIDTH, HEIGHT))
        img.putpalette([v for c in shades for v in c])
        img.putdata([shades.index(c) for row in noise for c in row])
        img.save(os.path.join(folder, "reddish-interlaced.gif" if interlace else "reddish.gif"),
                 interlace=interlace, optimize=False)

    # --- JPEG --------------------------------------------------------------------------------
    pic = Image.new("RGB", (WIDTH, HEIGHT))
    pic.putdata([p for row in reddish(5) for p in row])
    pic.save(os.path.join(folder, "reddish.jpg"), quality=90)
    pic.save(os.path.join(folder, "reddish-progressive.jpg"), quality=90, progressive=True)
    # 4000x3000 of noise: long enough to decode for a stop to arrive while it does.
    noise = Image.frombytes("RGB", (4000, 3000), random.Random(6).randbytes(4000 * 3000 * 3))
    noise.save(os.path.join(folder, "big.jpg"), quality=80)
    noise.save(os.path.join(folder, "big-progressive.jpg"), quality=80, progressive=True)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        for name in sys.argv[2:]:
            write(sys.argv[1], name, ON_DEMAND[name]())
    else:
        main(sys.argv[1])
