"""Pictures for the browser tests: PNG files read without any library, the
canvas's pixels, and comparisons, all as lists of 0xRRGGBB rows."""
import base64
import struct
import zlib


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG (not interlaced) as rows of 0xRRGGBB."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ' is no PNG')
    pos = 8
    idat = b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError(path + ': only 8-bit RGB or RGBA, not interlaced')
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append([line[x] << 16 | line[x + 1] << 8 | line[x + 2]
                     for x in range(0, stride, step)])
        previous = line
    return rows


# Reads the canvas as the page shows it: RGBA bytes, base64.
CANVAS_PIXELS = """(() => {
  const c = document.getElementById('canvas');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 32768)
    s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
  return [c.width, c.height, btoa(s)];
})()"""


def canvas(page):
    """The canvas's pixels as rows of 0xRRGGBB."""
    width, height, data = page.evaluate(CANVAS_PIXELS)
    raw = base64.b64decode(data)
    return [[raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2]
             for i in range(y * width * 4, (y + 1) * width * 4, 4)] for y in range(height)]


def unzoom(rows, zoom, top=0):
    """The picture of game pixels from `top` down, if each is a whole zoom x zoom
    block; None otherwise."""
    out = []
    for y in range(top, len(rows) // zoom):
        row = []
        for x in range(len(rows[0]) // zoom):
            value = rows[y * zoom][x * zoom]
            for dy in range(zoom):
                for dx in range(zoom):
                    if rows[y * zoom + dy][x * zoom + dx] != value:
                        return None
            row.append(value)
        out.append(row)
    return out


def differences(a, b):
    """How many pixels differ (all of them if the sizes differ), and the first."""
    if len(a) != len(b) or any(len(ra) != len(rb) for ra, rb in zip(a, b)):
        return sum(len(r) for r in a) or 1, None
    count = 0
    first = None
    for y, (ra, rb) in enumerate(zip(a, b)):
        for x, (pa, pb) in enumerate(zip(ra, rb)):
            if pa != pb:
                count += 1
                if first is None:
                    first = (x, y, '%06x' % pa, '%06x' % pb)
    return count, first


def write_png(path, rows):
    """Writes rows of 0xRRGGBB as an 8-bit RGB PNG."""
    raw = b''.join(b'\x00' + b''.join(struct.pack('>I', p)[1:] for p in row) for row in rows)

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' +
                chunk(b'IHDR', struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


# Decodes a PNG in the page (the browser's own decoder, far faster than
# read_png for a large screenshot) and cuts [x, y, width, height] out of it:
# [width, height, RGBA bytes in base64].
DECODE_PNG = """(async (data, cut) => {
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
  const c = new OffscreenCanvas(image.width, image.height);
  const g = c.getContext('2d');
  g.drawImage(image, 0, 0);
  const d = g.getImageData(cut[0], cut[1], cut[2], cut[3]).data;
  let s = '';
  for (let i = 0; i < d.length; i += 32768)
    s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
  return [cut[2], cut[3], btoa(s)];
})"""


def screenshot(page, cut, png=None):
    """The page's pixels in the rectangle `cut` (x, y, width, height in device
    pixels of the viewport) of a screenshot taken now (or of `png`, one taken
    before), as rows of 0xRRGGBB."""
    data = base64.b64encode(png or page.png()).decode()
    width, height, raw = page.evaluate(DECODE_PNG + '("%s", %s)' % (data, list(cut)))
    raw = base64.b64decode(raw)
    return [[raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2]
             for i in range(y * width * 4, (y + 1) * width * 4, 4)] for y in range(height)]
