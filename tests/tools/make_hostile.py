#!/usr/bin/env python3
"""Makes the hostile photo set: files that are damaged, or valid but built to cost a decoder
time or memory, and a few normal photos beside them. Called by make-hostile.sh, which checks
the tools first; see there for the sizes of each set.

Usage: make_hostile.py full|small OUTDIR [NAME...]   (only the named files when names are given)

Every file comes out the same on every run: fixed seeds, no time stamps, and jpegtran is
deterministic. OUTDIR/MANIFEST.txt lists each file and what it is; a file it lists as it would
be made now is not made again (remove the folder after changing how a file is made).
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np
from PIL import Image, ImageDraw

# The sizes of the two sets. "small" shrinks each file only as far as today's build still fails
# on it, as bench/win32/hostile/run.sh measured it under wine64 (today: decoding through GDI+
# for GIF and PNG, libjpeg-turbo without a scan limit for JPEG):
#   - 600 GIF frames: a peak working set of 605 MiB, twice a bound of 300 MB (2,000: 1,941 MiB);
#   - a 300 MiB zTXt: a peak of 625 MiB (500 MiB: 1,025 MiB);
#   - 576 scans (a first scan at bit 8) of 4000x3000: 1.7 s of processor time against 0.2 s for
#     the same picture as a baseline JPEG, and more scans than a limit of 500 would let through
#     (704 of 8000x6000: 8.8 s);
#   - files cut short and the metadata and stray-byte JPEGs fail at any size: smaller photos;
#   - an interlaced RGBA PNG of 81 MP: 324 MB as a whole picture, past the budget and its margin
#     (100 MP: 400 MB); the 16-bit PNG is a matter of processor time, 20 MP of it.
SETS = {
    "full": {
        "gif_frames": 2000,           # frames of 1000x1000
        "ztxt_mb": 500,               # what the zTXt chunk inflates to
        "scan_top_bit": 10,           # 64 x 11 = 704 scans
        "scans_size": (8000, 6000),   # grey: 96 MiB of coefficients, within today's 128 MiB
        "cut_jpeg": (6028, 3391),
        "cut_png": (3000, 2000),
        "cut_gif": (2000, 1500),
        "photo": (3000, 2000),        # the other photos
        "icc_kb": 300,                # with the XMP packet, 359 KiB before the frame header
        "interlaced_png": (10000, 10000),  # RGBA: 400 MB as a whole picture
        "png16": (10000, 10000),
    },
    "small": {
        "gif_frames": 600,
        "ztxt_mb": 300,
        "scan_top_bit": 8,            # 64 x 9 = 576 scans
        "scans_size": (4000, 3000),
        "cut_jpeg": (1600, 1200),
        "cut_png": (1200, 800),
        "cut_gif": (1000, 750),
        "photo": (1200, 800),
        "icc_kb": 300,
        "interlaced_png": (9000, 9000),
        "png16": (5000, 4000),
    },
}


# --- pictures --------------------------------------------------------------------------------

def smooth(rng, width, height, grid=(40, 30)):
    """A smooth picture: a two-colour gradient with a diagonal tilt and soft blobs, made on a
    small grid and blown up, as bench/win32/thumbs/make_photos.py begins its photos."""
    gw, gh = grid
    y = np.linspace(0.0, 1.0, gh, dtype=np.float32)[:, None]
    x = np.linspace(0.0, 1.0, gw, dtype=np.float32)[None, :]
    top = rng.uniform(20, 235, 3).astype(np.float32)
    bottom = rng.uniform(20, 235, 3).astype(np.float32)
    t = np.clip(y + rng.uniform(-0.4, 0.4) * (x - 0.5), 0.0, 1.0)[:, :, None]
    base = top * (1.0 - t) + bottom * t
    blobs = Image.fromarray(rng.integers(0, 256, (7, 9, 3), dtype=np.uint8), "RGB")
    base += (np.asarray(blobs.resize((gw, gh), Image.BILINEAR)).astype(np.float32) - 127.5) * 0.3
    img = Image.fromarray(np.clip(base, 0, 255).astype(np.uint8), "RGB")
    return img.resize((width, height), Image.BILINEAR)


def photo(seed, width, height, texture=0.08, noise=2.5):
    """A camera-like photo: the smooth picture with fine texture, sensor noise and hard-edged
    shapes, as bench/win32/thumbs/make_photos.py makes them."""
    rng = np.random.default_rng(seed)
    img = np.asarray(smooth(rng, width, height, (400, 300))).astype(np.float32)
    if texture:
        fine = Image.fromarray(
            rng.integers(0, 256, (max(2, height // 3), max(2, width // 3)), dtype=np.uint8), "L")
        fine = np.asarray(fine.resize((width, height), Image.BILINEAR)).astype(np.float32)
        img += ((fine - 127.5) * texture)[:, :, None]
    if noise:
        img += rng.standard_normal((height, width, 1), dtype=np.float32) * noise
    pic = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")
    draw = ImageDraw.Draw(pic)
    for _ in range(int(rng.integers(6, 16))):
        colour = tuple(int(v) for v in rng.integers(0, 256, 3))
        x0 = int(rng.integers(0, max(1, width - width // 20)))
        y0 = int(rng.integers(0, max(1, height - height // 15)))
        x1 = x0 + int(rng.integers(width // 60, width // 3))
        y1 = y0 + int(rng.integers(height // 50, height // 2))
        kind = int(rng.integers(0, 3))
        if kind == 0:
            draw.rectangle((x0, y0, x1, y1), fill=colour)
        elif kind == 1:
            draw.ellipse((x0, y0, x1, y1), fill=colour)
        else:
            draw.line((x0, y0, x1, y1), fill=colour, width=max(2, width // 200))
    return pic


def jpeg_bytes(pic, quality=92, **options):
    with tempfile.SpooledTemporaryFile() as f:
        pic.save(f, "JPEG", quality=quality, subsampling="4:2:0", **options)
        f.seek(0)
        return f.read()


def png_bytes(pic):
    with tempfile.SpooledTemporaryFile() as f:
        pic.save(f, "PNG")
        f.seek(0)
        return f.read()


def gif_bytes(pic):
    with tempfile.SpooledTemporaryFile() as f:
        # A palette of the photo's own colours by median cut, no dithering.
        pic.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(f, "GIF")
        f.seek(0)
        return f.read()


# --- JPEG segments ---------------------------------------------------------------------------

def jpeg_segments(data):
    """(offset, marker, end) of each segment from SOI up to and including the first SOS; the
    SOS's end is where its entropy-coded data begins."""
    assert data[:2] == b"\xff\xd8"
    out = [(0, 0xD8, 2)]
    i = 2
    while True:
        assert data[i] == 0xFF, "not a marker at %d" % i
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        out.append((i, marker, i + 2 + length))
        i += 2 + length
        if marker == 0xDA:
            return out


def segment(marker, body):
    assert len(body) + 2 <= 0xFFFF
    return bytes((0xFF, marker)) + struct.pack(">H", len(body) + 2) + body


def after_app0(data):
    """Where segments may go in: after SOI and a JFIF APP0 when there is one."""
    segments = jpeg_segments(data)
    return segments[1][2] if segments[1][1] == 0xE0 else 2


def first_scan_end(data):
    """Where the first scan's entropy-coded data ends: at the first marker after it (a table,
    the next scan's header or EOI). In the data a 0xFF byte is followed by 0 (stuffing), by a
    restart marker or by another 0xFF (fill)."""
    match = re.compile(rb"\xff[^\x00\xd0-\xd7\xff]").search(data, jpeg_segments(data)[-1][2])
    return match.start()


# The progressive JPEG of many scans is written here, not by jpegtran: its scan scripts hold at
# most 100 scans. Grey, so that every scan is one component of 1x1 blocks in raster order.

ZIGZAG = np.array([
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27,
    20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58,
    59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63])
LUMINANCE = np.array([
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69,
    56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104,
    113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99])
MAX_EOBRUN = 0x7FFF


def quantized_blocks(grey, quality):
    """The quantized DCT coefficients of an 8-bit grey picture, one row of 64 in zigzag order
    per 8x8 block in raster order, and the quantization table in zigzag order."""
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    table = np.clip((LUMINANCE * scale + 50) // 100, 1, 255)
    h, w = grey.shape
    padded = np.pad(grey, ((0, -h % 8), (0, -w % 8)), mode="edge").astype(np.float64) - 128
    bh, bw = padded.shape[0] // 8, padded.shape[1] // 8
    blocks = padded.reshape(bh, 8, bw, 8).transpose(0, 2, 1, 3).reshape(-1, 8, 8)
    u = np.arange(8)
    dct = np.cos((2 * u[None, :] + 1) * u[:, None] * np.pi / 16) / 2
    dct[0] /= np.sqrt(2)
    coefficients = np.einsum("ux,nxy,vy->nuv", dct, blocks, dct).reshape(-1, 64)
    q = np.rint(coefficients / table.reshape(64)).astype(np.int32)
    return q[:, ZIGZAG], table.reshape(64)[ZIGZAG]


def bit_length(values):
    """Bits of each non-negative value (0 for 0)."""
    out = np.zeros(values.shape, np.int64)
    v = values.astype(np.int64).copy()
    while np.any(v):
        out += v > 0
        v >>= 1
    return out


def huffman_table(counts):
    """An optimal JPEG Huffman table for symbol counts (Annex K.2: no code longer than 16 bits,
    none all ones): the count of codes of each length 1 to 16, and the symbols in code order."""
    used = [i for i in range(256) if counts[i]] + [256]  # 256 keeps the all-ones code unused
    freq = {i: (int(counts[i]) if i < 256 else 1) for i in used}
    size = {i: 0 for i in used}
    others = {i: -1 for i in used}
    while True:
        live = sorted((i for i in used if freq[i] > 0), key=lambda i: (freq[i], -i))
        if len(live) < 2:
            break
        c1, c2 = live[0], live[1]
        freq[c1] += freq[c2]
        freq[c2] = 0
        for c in (c1, c2):
            size[c] += 1
            while others[c] >= 0:
                c = others[c]
                size[c] += 1
        c = c1
        while others[c] >= 0:
            c = others[c]
        others[c] = c2
    bits = [0] * 33
    for i in used:
        bits[size[i]] += 1
    bits[0] = 0
    for i in range(32, 16, -1):
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
    i = 16
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1  # symbol 256's code, the longest
    order = sorted((i for i in used if i < 256), key=lambda i: (size[i], i))
    return bits[1:17], order


def huffman_codes(bits, order):
    """Canonical codes (Annex C) of a table: code and length of each symbol, indexed by it."""
    code = np.zeros(256, np.int64)
    length = np.zeros(256, np.int64)
    next_code, k = 0, 0
    for n in range(1, 17):
        for _ in range(bits[n - 1]):
            code[order[k]] = next_code
            length[order[k]] = n
            next_code += 1
            k += 1
        next_code <<= 1
    return code, length


class Scan:
    """The items of one scan: Huffman symbols and raw bits, each keyed by 4 x its block plus its
    place in the block, and written in key order."""

    def __init__(self):
        self.keys, self.values, self.sizes, self.symbol = [], [], [], []

    def _add(self, keys, values, sizes, symbol):
        keys = np.asarray(keys, np.int64)
        self.keys.append(keys)
        self.values.append(np.asarray(values, np.int64))
        self.sizes.append(np.broadcast_to(np.asarray(sizes, np.int64), keys.shape))
        self.symbol.append(np.full(keys.shape, symbol))

    def symbols(self, keys, values):
        self._add(keys, values, 0, True)

    def bits(self, keys, values, sizes):
        self._add(keys, np.asarray(values) & ((1 << np.asarray(sizes, np.int64)) - 1), sizes, False)

    def eob_runs(self, event):
        """EOB runs over the blocks that are no event, each at most MAX_EOBRUN blocks and keyed
        before the first block it covers."""
        edges = np.diff(np.concatenate(([0], (~event).astype(np.int8), [0])))
        starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
        longer = ends - starts > MAX_EOBRUN
        firsts, lengths = [starts[~longer]], [ends[~longer] - starts[~longer]]
        for s, e in zip(starts[longer], ends[longer]):
            firsts.append(np.arange(s, e, MAX_EOBRUN))
            lengths.append(np.minimum(MAX_EOBRUN, e - firsts[-1]))
        firsts, lengths = np.concatenate(firsts), np.concatenate(lengths)
        r = bit_length(lengths) - 1
        self.symbols(firsts * 4, r << 4)
        self.bits(firsts * 4 + 1, lengths, r)

    def write(self, table_class):
        """The scan's DHT segment (none when it has no symbols) and its entropy-coded data."""
        keys = np.concatenate(self.keys)
        order = np.argsort(keys, kind="stable")
        values = np.concatenate(self.values)[order]
        sizes = np.concatenate(self.sizes)[order]
        symbol = np.concatenate(self.symbol)[order]
        dht = b""
        if np.any(symbol):
            bits, table = huffman_table(np.bincount(values[symbol], minlength=256))
            code, length = huffman_codes(bits, table)
            dht = segment(0xC4, bytes((table_class << 4,)) + bytes(bits) + bytes(table))
            sizes = np.where(symbol, length[np.where(symbol, values, 0)], sizes)
            values = np.where(symbol, code[np.where(symbol, values, 0)], values)
        return dht, pack_bits(values, sizes)


def pack_bits(values, sizes):
    """The values' bits, most significant first, padded with ones to a byte, 0xFF stuffed."""
    total = int(sizes.sum())
    item = np.repeat(np.arange(len(sizes)), sizes)
    place = np.arange(total) - np.repeat(np.cumsum(sizes) - sizes, sizes)
    bits = (values[item] >> (sizes[item] - 1 - place)) & 1
    bits = np.concatenate((bits, np.ones(-total % 8, np.int64))).astype(np.uint8)
    return np.packbits(bits).tobytes().replace(b"\xff", b"\xff\x00")


def many_scan_jpeg(grey, quality, top_bit=10):
    """A progressive grey JPEG in which every one of the 64 coefficients is sent a bit at a
    time: a first scan at a point transform of `top_bit`, then one refinement scan per lower
    bit, bit level by bit level: 64 x (top_bit + 1) scans, 704 at the most a decoder allows."""
    coef, table = quantized_blocks(grey, quality)
    blocks = np.arange(len(coef))
    height, width = grey.shape
    out = bytearray(b"\xff\xd8")
    out += segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    out += segment(0xDB, b"\0" + bytes(int(v) for v in table))
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    for al in range(top_bit, -1, -1):
        first = al == top_bit
        ah = 0 if first else al + 1
        for k in range(64):
            scan = Scan()
            v = coef[:, k]
            if k == 0 and first:
                t = v >> al
                diff = np.diff(np.concatenate(([0], t)))
                size = bit_length(np.abs(diff))
                scan.symbols(blocks * 4, size)
                scan.bits(blocks * 4 + 1, np.where(diff < 0, diff - 1, diff), size)
            elif k == 0:
                scan.bits(blocks * 4 + 1, v >> al, 1)
            else:
                t = np.abs(v) >> al
                if first:
                    event = t != 0
                    size = bit_length(t[event])
                    scan.symbols(blocks[event] * 4, size)
                    scan.bits(blocks[event] * 4 + 1, np.where(v[event] < 0, ~t[event], t[event]),
                              size)
                else:
                    event = t == 1
                    history = t > 1
                    scan.symbols(blocks[event] * 4, np.ones(np.count_nonzero(event), np.int64))
                    scan.bits(blocks[event] * 4 + 1, v[event] > 0, 1)
                    scan.bits(blocks[history] * 4 + 2, t[history], 1)
                scan.eob_runs(event)
            dht, data = scan.write(0 if k == 0 else 1)
            out += dht
            out += segment(0xDA, bytes((1, 1, 0, k, k, ah << 4 | al)))
            out += data
    out += b"\xff\xd9"
    return bytes(out)


def progressive(data):
    """The same JPEG made progressive by jpegtran, losslessly, with its default scans."""
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "in.jpg")
        with open(source, "wb") as f:
            f.write(data)
        return subprocess.run(["jpegtran", "-copy", "all", "-progressive", source], check=True,
                              stdout=subprocess.PIPE).stdout


# --- PNG chunks ------------------------------------------------------------------------------

def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    i, out = 8, []
    while i < len(data):
        length = struct.unpack(">I", data[i:i + 4])[0]
        out.append((data[i + 4:i + 8], data[i + 8:i + 8 + length]))
        i += 12 + length
    return out


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def zlib_of_spaces(megabytes):
    """zlib data that inflates to `megabytes` MiB of spaces, made a MiB at a time (about 1,000
    to 1 at the best level)."""
    z = zlib.compressobj(9)
    block = b" " * (1 << 20)
    parts = [z.compress(block) for _ in range(megabytes)]
    parts.append(z.flush())
    return b"".join(parts)


# --- large PNGs, written row by row ---------------------------------------------------------

# Adam7: (first column, first row, column step, row step) of each pass.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def streamed_png(width, height, depth, colour_type, row_of, interlaced=False, palette=None,
                 trns=None):
    """A PNG of `width` x `height` whose pixels are never all in memory at once: row_of(y) gives
    row y's samples, a numpy array of `width` x channels values. A row the same as the one before
    it in its pass is filtered Up (all zeros), any other Sub, as encoders filter smooth
    pictures."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bpp = max(1, channels * depth // 8)
    z = zlib.compressobj(9)
    parts = []
    for x0, y0, dx, dy in ADAM7 if interlaced else [(0, 0, 1, 1)]:
        if x0 >= width or y0 >= height:
            continue
        before = None
        for y in range(y0, height, dy):
            row = row_of(y)
            if interlaced:
                row = row.reshape(width, channels)[x0::dx].reshape(-1)
            raw = packed(row, depth)
            if before is not None and np.array_equal(raw, before):
                parts.append(z.compress(b"\2" + bytes(len(raw))))
            else:
                sub = raw.copy()
                sub[bpp:] -= raw[:-bpp]
                parts.append(z.compress(b"\1" + sub.tobytes()))
            before = raw
    parts.append(z.flush())
    data = b"".join(parts)
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                          1 if interlaced else 0))
    if palette:
        out += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    for i in range(0, len(data), 1 << 20):
        out += png_chunk(b"IDAT", data[i:i + (1 << 20)])
    return bytes(out + png_chunk(b"IEND", b""))


def packed(samples, depth):
    """One row's samples as PNG stores them: big-endian at 16 bits, several to a byte, most
    significant first, below 8."""
    if depth == 16:
        return np.frombuffer(samples.astype(">u2").tobytes(), np.uint8)
    if depth == 8:
        return samples.astype(np.uint8)
    per = 8 // depth
    v = np.concatenate((samples.astype(np.uint8), np.zeros(-len(samples) % per, np.uint8)))
    v = v.reshape(-1, per)
    out = np.zeros(len(v), np.uint8)
    for i in range(per):
        out |= v[:, i] << (8 - depth * (i + 1))
    return out


def banded_rows(width, height, channels, bands, seed, top=255):
    """row_of for a picture of `bands` bands down, each a gradient of its own across, the same
    row all the way down a band: smooth, so that it packs as small as such pictures do."""
    rng = np.random.default_rng(seed)
    ends = rng.uniform(0, top, (bands, 2, channels))
    x = np.linspace(0.0, 1.0, width)[:, None]
    band_height = -(-height // bands)
    cache = {}

    def row_of(y):
        b = y // band_height
        if b not in cache:
            cache.clear()
            cache[b] = np.rint(ends[b, 0] * (1 - x) + ends[b, 1] * x).reshape(-1)
        return cache[b]
    return row_of


# --- GIF ---------------------------------------------------------------------------------------

def lzw_one_colour(pixels, min_code_size=2):
    """The GIF LZW data, in sub-blocks, of `pixels` pixels all of colour 0. An encoder then
    emits runs one pixel longer each time (1, 2, 3, ...), each the code the table gained last,
    so the codes are worked out rather than searched for."""
    clear = 1 << min_code_size
    end = clear + 1
    codes = [clear]
    length, left = 1, pixels
    while left:
        take = min(length, left)
        codes.append(0 if take == 1 else end + take - 1)  # the run of `take` has code end+take-1
        left -= take
        length += 1
    codes.append(end)
    # One table entry per code after the first that follows the clear; past 4,095 entries the
    # table would have to be cleared, which a frame of this size never needs.
    assert end + len(codes) < 4096
    out = bytearray()
    acc = bits = 0
    for n, code in enumerate(codes):
        # The width the decoder reads this code with: enough bits for its next free code.
        width = min_code_size + 1 if n == 0 else (end + 1 + max(0, n - 2)).bit_length()
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray((min_code_size,))
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes((len(chunk),)) + chunk
    blocks += b"\0"
    return bytes(blocks)


def animated_gif(frames, width=1000, height=1000):
    """An endlessly looping GIF of `frames` full-size frames, each of one colour given by a local
    colour table of its own: the image data is the same for every frame."""
    rng = np.random.default_rng(2000)
    data = lzw_one_colour(width * height)
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0))
    out += b"\0\0\0\xff\xff\xff"  # a global table of two colours
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0"  # loop for ever
    colours = rng.integers(0, 256, (frames, 3), dtype=np.uint8)
    for n in range(frames):
        out += b"\x21\xf9\x04\x04" + struct.pack("<H", 4) + b"\0\0"  # 40 ms, keep the frame
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0x80)
        out += bytes(colours[n]) + bytes(255 - colours[n])
        out += data
    out += b"\x3b"
    return bytes(out)


def frame_past_edge(screen=(400, 300), frame=(60000, 10), left=390):
    """A GIF whose one frame reaches far past its screen's right edge: a frame of one colour,
    `frame` in size, at column `left` of the screen (a decoder that does not clip it to the
    screen writes past its row)."""
    width, height = frame
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0))
    out += b"\x20\x60\xa0\xff\xff\xff"  # a global table of two colours
    out += b"\x2c" + struct.pack("<HHHHB", left, 0, width, height, 0)
    out += lzw_one_colour(width * height)
    return bytes(out + b"\x3b")


def ztxt_png(width, height, megabytes, seed):
    """A smooth photo as a PNG with a zTXt chunk before its pixels whose text inflates to
    `megabytes` MiB."""
    rng = np.random.default_rng(seed)
    chunks = png_chunks(png_bytes(smooth(rng, width, height)))
    text = b"Comment\0\0" + zlib_of_spaces(megabytes)  # keyword, NUL, method 0 (deflate)
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    for kind, body in chunks:
        out += png_chunk(kind, body)
        if kind == b"IHDR":
            out += png_chunk(b"zTXt", text)
    return bytes(out)


# --- JPEG metadata -----------------------------------------------------------------------------

def icc_profile(size, seed):
    """An output profile of `size` bytes: a proper header and tag table, and one large
    lookup-table tag of made-up values, as printer profiles carry."""
    rng = np.random.default_rng(seed)
    table_at = 128 + 4 + 12
    header = struct.pack(">I4sI4s4s4s", size, b"none", 0x02100000, b"prtr", b"RGB ", b"Lab ")
    header += bytes(12) + b"acsp" + bytes(128 - len(header) - 4)
    tags = struct.pack(">I4sII", 1, b"A2B0", table_at, size - table_at)
    body = b"mft2" + bytes(4) + rng.integers(0, 256, size - table_at - 8, dtype=np.uint8).tobytes()
    return header + tags + body


def icc_segments(profile):
    """APP2 segments carrying the profile in pieces, numbered as the ICC's rule has it."""
    piece = 65533 - 14
    pieces = [profile[i:i + piece] for i in range(0, len(profile), piece)]
    return b"".join(segment(0xE2, b"ICC_PROFILE\0" + bytes((n + 1, len(pieces))) + p)
                    for n, p in enumerate(pieces))


def xmp_segment(size):
    """An APP1 XMP packet padded with spaces to `size` bytes, as editors pad it."""
    packet = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>'
              b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
              b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
              b'xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:CreatorTool="make_hostile"/>'
              b'</rdf:RDF></x:xmpmeta>')
    end = b'<?xpacket end="w"?>'
    name = b"http://ns.adobe.com/xap/1.0/\0"
    return segment(0xE1, name + packet + b" " * (size - len(name) - len(packet) - len(end)) + end)


def with_metadata(data, icc_size, seed):
    """The JPEG with an XMP packet and an ICC profile of `icc_size` bytes after its APP0."""
    at = after_app0(data)
    return data[:at] + xmp_segment(60000) + icc_segments(icc_profile(icc_size, seed)) + data[at:]


def with_icc(data, icc_size, seed):
    """The JPEG with an ICC profile of `icc_size` bytes after its APP0, split over as many APP2
    segments as it takes, and nothing else added."""
    at = after_app0(data)
    return data[:at] + icc_segments(icc_profile(icc_size, seed)) + data[at:]


def panorama_png(width, height, seed, bands=20):
    """A smooth RGB panorama as a PNG, written a row at a time: across it, a curve through a
    few dozen random colours; down it, `bands` bands, each the same row all the way down
    (filtered Up: zeros), from a top curve to a bottom one (each band's first row filtered
    Sub)."""
    rng = np.random.default_rng(seed)
    knots = max(2, width // 5000)
    x = np.linspace(0, knots - 1, width)
    curves = [np.stack([np.interp(x, np.arange(knots), points[:, c]) for c in range(3)], axis=1)
              for points in rng.uniform(20, 235, (2, knots, 3))]
    z = zlib.compressobj(9)
    parts = []
    band_height = -(-height // bands)
    same = b"\2" + bytes(3 * width)
    for y in range(height):
        if y % band_height:
            parts.append(z.compress(same))
            continue
        t = (y // band_height) / max(1, bands - 1)
        row = np.rint(curves[0] * (1 - t) + curves[1] * t).astype(np.uint8).reshape(-1)
        sub = row.copy()
        sub[3:] -= row[:-3]
        parts.append(z.compress(b"\1" + sub.tobytes()))
    parts.append(z.flush())
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def with_stray_byte(data):
    """The JPEG with one byte of 0 between its APP0 and the segment after it."""
    at = after_app0(data)
    return data[:at] + b"\0" + data[at:]


# --- the set -----------------------------------------------------------------------------------

def cut(data, fraction):
    return data[:int(len(data) * fraction)]


def rows(size):
    """(file name, what it is, how to make it) for every file of a set."""
    s = SETS[size]
    w, h = s["photo"]
    scans = 64 * (s["scan_top_bit"] + 1)
    cw, ch = s["cut_jpeg"]
    pw, ph = s["cut_png"]
    gw, gh = s["cut_gif"]
    sw, sh = s["scans_size"]
    iw, ih = s["interlaced_png"]
    qw, qh = s["png16"]
    icc = s["icc_kb"] * 1024
    scans_name = "jpeg-%d-scans.jpg" % scans

    def scan_picture():
        return photo(12, sw, sh, 0.0, 0.0).convert("L")

    return [
        ("gif-%d-frames.gif" % s["gif_frames"],
         "animated GIF, %d full frames of 1000x1000, each one colour" % s["gif_frames"],
         lambda: animated_gif(s["gif_frames"])),
        ("png-ztxt-%dmb.png" % s["ztxt_mb"],
         "PNG 3000x2000 with a zTXt chunk before its pixels that inflates to %d MiB"
         % s["ztxt_mb"],
         lambda: ztxt_png(3000, 2000, s["ztxt_mb"], 11)),
        (scans_name,
         "progressive grey JPEG %dx%d, %d valid scans (each coefficient a bit at a time)"
         % (sw, sh, scans),
         lambda: many_scan_jpeg(np.asarray(scan_picture()), 90, s["scan_top_bit"])),
        ("jpeg-metadata-%dkb.jpg" % ((60000 + icc) // 1024 + 1),
         "JPEG %dx%d with a 60,000-byte XMP packet and a %d KiB ICC profile before its frame "
         "header" % (w, h, s["icc_kb"]),
         lambda: with_metadata(jpeg_bytes(photo(13, w, h)), icc, 13)),
        ("jpeg-stray-byte.jpg",
         "JPEG %dx%d with one stray byte between its APP0 and DQT segments" % (w, h),
         lambda: with_stray_byte(jpeg_bytes(photo(14, w, h)))),
        ("jpeg-cut-30pct.jpg", "JPEG %dx%d cut after 30 %% of its bytes" % (cw, ch),
         lambda: cut(jpeg_bytes(photo(15, cw, ch)), 0.30)),
        ("png-cut-40pct.png", "PNG %dx%d cut after 40 %% of its bytes" % (pw, ph),
         lambda: cut(png_bytes(photo(16, pw, ph)), 0.40)),
        ("gif-cut-50pct.gif", "GIF %dx%d cut after 50 %% of its bytes" % (gw, gh),
         lambda: cut(gif_bytes(photo(17, gw, gh)), 0.50)),
        ("png-interlaced-%dmp.png" % (iw * ih // 10**6),
         "interlaced RGBA PNG %dx%d, smooth (128 bands, each a gradient across)" % (iw, ih),
         lambda: streamed_png(iw, ih, 8, 6, banded_rows(iw, ih, 4, 128, 21), interlaced=True)),
        ("png-interlaced-1bit-%dx%d.png" % (iw, ih),
         "interlaced PNG %dx%d of two colours, one transparent, 1 bit a pixel: a small file "
         "whose header says %d MP" % (iw, ih, iw * ih // 10**6),
         lambda: streamed_png(iw, ih, 1, 3, banded_rows(iw, ih, 1, 10, 22, top=1),
                              interlaced=True, palette=[(200, 40, 40), (40, 40, 200)],
                              trns=b"\xff\x00")),
        ("png-16bit-%dmp.png" % (qw * qh // 10**6),
         "RGB PNG %dx%d at 16 bits a sample, smooth (128 bands)" % (qw, qh),
         lambda: streamed_png(qw, qh, 16, 2, banded_rows(qw, qh, 3, 128, 23, top=65535))),
        ("gif-frame-past-edge.gif",
         "GIF of a 400x300 screen whose frame of 60000x10 stands at column 390",
         lambda: frame_past_edge()),
        ("jpeg-progressive-cut-1-scan.jpg",
         "progressive JPEG %dx%d cut where its second scan begins" % (w, h),
         lambda: (lambda p: p[:first_scan_end(p)])(progressive(jpeg_bytes(photo(18, w, h))))),
        # The same in both sets: each fails at its size or not at all. ICC profiles split over
        # two and three APP2 segments (one segment holds 65,519 bytes of it);
        ("jpeg-icc-2-segments.jpg",
         "JPEG %dx%d with a 128 KiB ICC profile in 2 APP2 segments before its frame header"
         % (w, h),
         lambda: with_icc(jpeg_bytes(photo(22, w, h)), 128 * 1024, 22)),
        ("jpeg-icc-3-segments.jpg",
         "JPEG %dx%d with a 192 KiB ICC profile in 3 APP2 segments before its frame header"
         % (w, h),
         lambda: with_icc(jpeg_bytes(photo(23, w, h)), 192 * 1024, 23)),
        # a panorama whose thumbnail 200 high would be 80,000 wide, past JPEG's 65,500;
        ("png-panorama-200000x500.png",
         "PNG 200000x500, a smooth panorama: its thumbnail 200 high would be 80000 wide",
         lambda: panorama_png(200000, 500, 24)),
        # a progressive JPEG whose coefficients alone (300 MB at 4:2:0) pass the 256 MB budget.
        ("jpeg-progressive-100mp.jpg",
         "progressive JPEG 10000x10000 at 4:2:0, smooth: 300 MB of coefficients",
         lambda: jpeg_bytes(smooth(np.random.default_rng(25), 10000, 10000, (400, 300)), 90,
                            progressive=True)),
        # The normal photos beside them.
        ("normal-photo.jpg", "normal JPEG %dx%d" % (w, h), lambda: jpeg_bytes(photo(18, w, h))),
        ("normal-progressive.jpg", "the same JPEG made progressive (10 scans)",
         lambda: progressive(jpeg_bytes(photo(18, w, h)))),
        ("normal-photo.png", "normal PNG %dx%d" % (w, h), lambda: png_bytes(photo(19, w, h))),
        ("normal-photo.gif", "normal GIF %dx%d" % (w, h), lambda: gif_bytes(photo(20, w, h))),
        ("normal-grey.jpg", "the picture of %s as a baseline JPEG" % scans_name,
         lambda: jpeg_bytes(scan_picture(), 90)),
    ]


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in SETS:
        sys.exit("usage: make_hostile.py %s OUTDIR [NAME...]" % "|".join(SETS))
    size, folder, only = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    os.makedirs(folder, exist_ok=True)
    # A file the manifest already lists as it would be made now is kept.
    manifest = os.path.join(folder, "MANIFEST.txt")
    listed = {}
    if os.path.exists(manifest):
        with open(manifest) as f:
            listed = dict(line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)
    table = rows(size)
    for name, what, make in table:
        if only and name not in only:
            continue
        target = os.path.join(folder, name)
        if listed.get(name) == what and os.path.exists(target) and not only:
            print("%-34s kept" % name)
            continue
        data = make()
        with open(target + ".part", "wb") as f:
            f.write(data)
        os.replace(target + ".part", target)
        print("%-34s %10d bytes  %s" % (name, len(data), what), flush=True)
    if not only:
        # Files of an older set (other sizes in their names) go.
        names = {name for name, _, _ in table}
        for name in listed:
            if name not in names and os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        with open(manifest + ".part", "w") as f:
            f.writelines("%s\t%s\n" % (name, what) for name, what, _ in table)
        os.replace(manifest + ".part", manifest)


if __name__ == "__main__":
    main()
