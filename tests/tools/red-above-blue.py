#!/usr/bin/env python3
# Checks a picture (a binary PPM on standard input) for its size and for red in its upper half
# and blue in its lower half, as a sideways red-left, blue-right photo shows once turned upright:
# red-above-blue.py WIDTH HEIGHT. Exit 1, with what it found, otherwise.
import sys

want = (int(sys.argv[1]), int(sys.argv[2]))
data = sys.stdin.buffer.read()
fields, pos = [], 0
while len(fields) < 4:  # P6, width, height, maximum; blanks between
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while end < len(data) and not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
if fields[0] != b'P6':
    sys.exit('not a binary PPM')
pixels = data[pos + 1:]
w, h = int(fields[1]), int(fields[2])


def at(x, y):
    i = 3 * (y * w + x)
    return tuple(pixels[i:i + 3])


top, bottom = at(w // 2, h // 4), at(w // 2, 3 * h // 4)
ok = ((w, h) == want and top[0] > 180 and top[2] < 80 and bottom[2] > 180 and bottom[0] < 80)
print('%dx%d, upper half %s, lower half %s: %s' % (w, h, top, bottom, 'upright' if ok else 'FAIL'))
sys.exit(0 if ok else 1)
