#!/usr/bin/env python3
# Gives a JPEG an EXIF block as a camera writes it, before any it had: IFD0 with the make, model,
# description, orientation and time of writing, the Exif sub-IFD with the time taken and the
# exposure, and on request a GPS IFD (whose position no page may show).
#   exif-facts.py FILE [--taken "2008:01:22 10:11:12"] [--datetime ...] [--make M] [--model M]
#                 [--caption TEXT] [--exposure 1/250] [--fnumber 28/10] [--iso 200]
#                 [--focal 28/1] [--orientation 1-8] [--gps] [--big-endian]
# Texts go in as UTF-8 bytes; a fraction is "n/d". Only what is given is written.
import argparse
import struct
import sys

ASCII, SHORT, LONG, RATIONAL = 2, 3, 4, 5

parser = argparse.ArgumentParser()
parser.add_argument('file')
parser.add_argument('--taken', help='DateTimeOriginal, "yyyy:mm:dd hh:mm:ss"')
parser.add_argument('--datetime', help="IFD0's DateTime, the time of writing")
parser.add_argument('--make')
parser.add_argument('--model')
parser.add_argument('--caption', help='ImageDescription')
parser.add_argument('--exposure', help='ExposureTime, seconds as n/d')
parser.add_argument('--fnumber', help='FNumber as n/d')
parser.add_argument('--iso', type=int)
parser.add_argument('--focal', help='FocalLength, millimetres as n/d')
parser.add_argument('--orientation', type=int)
parser.add_argument('--gps', action='store_true', help='a GPS IFD with a position')
parser.add_argument('--big-endian', action='store_true')
args = parser.parse_args()

order = '>' if args.big_endian else '<'


def fraction(text):
    num, den = text.split('/')
    return struct.pack(order + 'II', int(num), int(den))


def ascii_tag(tag, text):
    value = text.encode('utf-8') + b'\0'
    return (tag, ASCII, len(value), value)


def ifd0_tags():
    tags = []
    if args.caption is not None:
        tags.append(ascii_tag(0x010E, args.caption))
    if args.make is not None:
        tags.append(ascii_tag(0x010F, args.make))
    if args.model is not None:
        tags.append(ascii_tag(0x0110, args.model))
    if args.orientation is not None:
        tags.append((0x0112, SHORT, 1, struct.pack(order + 'H', args.orientation)))
    if args.datetime is not None:
        tags.append(ascii_tag(0x0132, args.datetime))
    return tags


def exif_tags():
    tags = []
    if args.exposure:
        tags.append((0x829A, RATIONAL, 1, fraction(args.exposure)))
    if args.fnumber:
        tags.append((0x829D, RATIONAL, 1, fraction(args.fnumber)))
    if args.iso is not None:
        tags.append((0x8827, SHORT, 1, struct.pack(order + 'H', args.iso)))
    if args.taken is not None:
        tags.append(ascii_tag(0x9003, args.taken))
    if args.focal:
        tags.append((0x920A, RATIONAL, 1, fraction(args.focal)))
    return tags


def gps_tags():
    # 48 deg 51' 29.6" N, 2 deg 17' 40.2" E; the time taken again, as a reader that followed this
    # IFD as if it were the Exif sub-IFD would take it.
    position = lambda d, m, s: fraction('%d/1' % d) + fraction('%d/1' % m) + fraction('%d/10' % s)
    return [(0x0001, ASCII, 2, b'N\0'), (0x0002, RATIONAL, 3, position(48, 51, 296)),
            (0x0003, ASCII, 2, b'E\0'), (0x0004, RATIONAL, 3, position(2, 17, 402)),
            ascii_tag(0x9003, '1999:09:09 09:09:09')]


def block():
    ifds = [ifd0_tags()]
    pointers = []  # (index in IFD0, IFD)
    for tag, tags in ((0x8769, exif_tags()), (0x8825, gps_tags() if args.gps else [])):
        if tags:
            pointers.append(len(ifds[0]))
            ifds[0].append((tag, LONG, 1, None))
            ifds.append(tags)
    offsets, at = [], 8
    for tags in ifds:
        offsets.append(at)
        at += 2 + 12 * len(tags) + 4
    for n, index in enumerate(pointers):
        tag, kind, count, _ = ifds[0][index]
        ifds[0][index] = (tag, kind, count, struct.pack(order + 'I', offsets[n + 1]))
    data_at, data, out = at, b'', b''
    for tags in ifds:
        tags.sort(key=lambda t: t[0])  # IFD entries go in the order of their tags
        out += struct.pack(order + 'H', len(tags))
        for tag, kind, count, value in tags:
            out += struct.pack(order + 'HHI', tag, kind, count)
            if len(value) <= 4:
                out += value + b'\0' * (4 - len(value))
            else:
                out += struct.pack(order + 'I', data_at + len(data))
                data += value
                data += b'\0' * (len(data) % 2)  # values start on a word boundary
        out += b'\0' * 4  # no next IFD
    head = (b'MM\0*' if args.big_endian else b'II*\0') + struct.pack(order + 'I', 8)
    return b'Exif\0\0' + head + out + data


jpeg = open(args.file, 'rb').read()
if jpeg[:2] != b'\xff\xd8':
    sys.exit('%s is not a JPEG' % args.file)
exif = block()
if len(exif) + 2 > 0xFFFF:
    sys.exit('the EXIF block would not fit in one segment')
segment = b'\xff\xe1' + struct.pack('>H', len(exif) + 2) + exif
open(args.file, 'wb').write(jpeg[:2] + segment + jpeg[2:])
