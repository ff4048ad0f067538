#!/usr/bin/env python3
# Gives a JPEG an EXIF block that holds only an orientation, as a camera writes it for a photo
# taken sideways: exif-orientation.py FILE ORIENTATION (1 to 8).
import struct
import sys

path, orientation = sys.argv[1], int(sys.argv[2])
jpeg = open(path, 'rb').read()
if jpeg[:2] != b'\xff\xd8':
    sys.exit('%s is not a JPEG' % path)
# A little-endian TIFF block whose first IFD holds one entry: Orientation (0x0112), SHORT.
tiff = (b'II*\0' + struct.pack('<IH', 8, 1) + struct.pack('<HHIHH', 0x0112, 3, 1, orientation, 0) +
        b'\0' * 4)
exif = b'Exif\0\0' + tiff
segment = b'\xff\xe1' + struct.pack('>H', len(exif) + 2) + exif
open(path, 'wb').write(jpeg[:2] + segment + jpeg[2:])
