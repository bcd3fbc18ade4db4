"""PNG and FITS files from numpy arrays and back, written by hand so that the tests need
nothing beyond numpy: exactly the pixels given, in the layouts sparvel-focus reads."""

import struct
import zlib

import numpy as np

_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
_PNG_COLOUR_TYPES = {1: 0, 3: 2, 4: 6}  # channels -> grey, RGB, RGBA
_PNG_CHANNELS = {0: 1, 2: 3, 6: 4}


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, pixels):
    """(height, width) grey or (height, width, 3 or 4) colour, uint8 or uint16."""
    pixels = np.asarray(pixels)
    assert pixels.dtype in (np.uint8, np.uint16)
    height, width = pixels.shape[:2]
    channels = 1 if pixels.ndim == 2 else pixels.shape[2]
    depth = pixels.dtype.itemsize * 8
    rows = pixels.astype(pixels.dtype.newbyteorder(">")).reshape(height, -1).view(np.uint8)
    raw = np.hstack([np.zeros((height, 1), np.uint8), rows]).tobytes()  # filter 0 a row
    header = struct.pack(">IIBBBBB", width, height, depth, _PNG_COLOUR_TYPES[channels], 0, 0, 0)
    with open(path, "wb") as out:
        out.write(_PNG_SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw))
                  + _chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(kind, row, previous, step):
    if kind == 0:
        return row
    if kind == 2:
        return (row + previous) & 0xFF
    out = bytearray(row.astype(np.uint8).tobytes())
    above = previous.astype(np.uint8).tobytes()
    for i in range(len(out)):
        left = out[i - step] if i >= step else 0
        if kind == 1:
            out[i] = (out[i] + left) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((left + above[i]) >> 1)) & 0xFF
        else:
            corner = above[i - step] if i >= step else 0
            out[i] = (out[i] + _paeth(left, above[i], corner)) & 0xFF
    return np.frombuffer(bytes(out), np.uint8).astype(np.int32)


def read_png(path):
    """The pixels of a non-interlaced grey, RGB or RGBA PNG of 8 or 16 bits a channel."""
    data = open(path, "rb").read()
    assert data.startswith(_PNG_SIGNATURE), path
    at, idat = len(_PNG_SIGNATURE), b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth in (8, 16) and colour in _PNG_CHANNELS and interlace == 0
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = _PNG_CHANNELS[colour]
    step = channels * depth // 8
    raw = np.frombuffer(zlib.decompress(idat), np.uint8).reshape(height, 1 + width * step)
    previous = np.zeros(width * step, np.int32)
    rows = []
    for line in raw:
        previous = _unfilter(line[0], line[1:].astype(np.int32), previous, step)
        rows.append(previous.astype(np.uint8))
    pixels = np.array(rows).view(">u2" if depth == 16 else np.uint8).astype(
        np.uint16 if depth == 16 else np.uint8)
    return pixels.reshape(height, width) if channels == 1 else pixels.reshape(height, width, channels)


_FITS_TYPES = {  # dtype -> BITPIX, BZERO, stored type
    np.dtype(np.uint8): (8, None, ">u1"),
    np.dtype(np.int16): (16, None, ">i2"),
    np.dtype(np.uint16): (16, 32768, ">i2"),
    np.dtype(np.int32): (32, None, ">i4"),
    np.dtype(np.float32): (-32, None, ">f4"),
    np.dtype(np.float64): (-64, None, ">f8"),
}


def _card(key, value):
    return f"{key:<8}= {value:>20}".ljust(80)


def write_fits(path, pixels):
    """A FITS file whose picture is `pixels` (row 0 at the top): FITS keeps its rows bottom-up,
    so they are stored in reverse. Colour goes in three planes."""
    pixels = np.asarray(pixels)
    bitpix, bzero, stored = _FITS_TYPES[pixels.dtype]
    planes = pixels[::-1] if pixels.ndim == 2 else np.moveaxis(pixels[::-1], 2, 0)
    cards = [_card("SIMPLE", "T"), _card("BITPIX", bitpix), _card("NAXIS", planes.ndim)]
    for axis, length in enumerate(reversed(planes.shape), start=1):
        cards.append(_card(f"NAXIS{axis}", length))
    values = planes
    if bzero is not None:
        cards += [_card("BZERO", bzero), _card("BSCALE", 1)]
        values = (planes.astype(np.int64) - bzero)
    header = "".join(cards) + "END".ljust(80)
    header += " " * (-len(header) % 2880)
    data = np.ascontiguousarray(values).astype(stored).tobytes()
    data += b"\0" * (-len(data) % 2880)
    with open(path, "wb") as out:
        out.write(header.encode("ascii") + data)
