#!/usr/bin/python3
"""Writes a PNG again, its rows filtered and deflated (the game's icon tool
stores them uncompressed: a 512-pixel icon of scaled-up pixel art would be a
megabyte). Same pixels, same bytes for the same input.

usage: pngsquash.py IN.png OUT.png
"""
import struct
import sys
import zlib


def chunks(data):
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def main():
    data = open(sys.argv[1], 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('pngsquash: %s is no PNG' % sys.argv[1])
    header = None
    idat = b''
    for kind, body in chunks(data):
        if kind == b'IHDR':
            header = body
        elif kind == b'IDAT':
            idat += body
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', header)
    step = {2: 3, 6: 4}.get(colour)
    if depth != 8 or step is None or interlace != 0:
        sys.exit('pngsquash: only 8-bit RGB or RGBA, not interlaced')
    raw = zlib.decompress(idat)
    stride = width * step
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        if line[0] != 0:
            sys.exit('pngsquash: only unfiltered rows')
        rows.append(line[1:])
    out = bytearray()
    previous = bytes(stride)
    for row in rows:
        # Up: a row like the one above is all zeros; else Sub: runs of a
        # colour are zeros.
        if row == previous:
            out += b'\x02' + bytes(stride)
        else:
            out += b'\x01' + bytes((row[i] - (row[i - step] if i >= step else 0)) & 255
                                   for i in range(stride))
        previous = row
    with open(sys.argv[2], 'wb') as f:
        f.write(data[:8] + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(out), 9)) +
                chunk(b'IEND', b''))


if __name__ == '__main__':
    main()
