#!/usr/bin/env python3
"""Writes the harnesses' seed corpora (fuzz/corpus/HARNESS/): small valid inputs of every kind
each parser takes, and a few near misses, so that the fuzzer starts inside the formats.
The regression inputs beside them (regression-*) are kept by hand: this script leaves them."""

import base64
import json
import os
import shutil
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write(harness, name, data):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def clear(harness):
    folder = os.path.join(CORPUS, harness)
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if not name.startswith("regression-"):
                os.remove(os.path.join(folder, name))


# --- FITS ------------------------------------------------------------------------------

def card(key, value=None, comment=""):
    if value is None:
        text = key.ljust(80)
    else:
        if isinstance(value, bool):
            shown = "T" if value else "F"
        elif isinstance(value, str):
            shown = ("'" + value.ljust(8) + "'").ljust(20)
        else:
            shown = str(value)
        text = (key.ljust(8) + "= " + shown.rjust(20) + (" / " + comment if comment else ""))
    return text[:80].ljust(80).encode("ascii")


def header(cards):
    data = b"".join(cards) + card("END")
    return data + b" " * (-len(data) % 2880)


def pad(data):
    return data + b"\0" * (-len(data) % 2880)


def star_pixels(width, height):
    """A bright spot on a sky of 100, enough to make the reader look."""
    cx, cy = width / 2, height / 2
    for y in range(height):
        for x in range(width):
            r2 = (x - cx) ** 2 + (y - cy) ** 2
            yield 100 + int(3000 / (1 + r2))


def fits_image(bitpix, width, height, planes=1, extra=(), primary=True):
    axes = [width, height] + ([planes] if planes > 1 else [])
    cards = [card("SIMPLE", True) if primary else card("XTENSION", "IMAGE"),
             card("BITPIX", bitpix), card("NAXIS", len(axes))]
    cards += [card("NAXIS%d" % (i + 1), n) for i, n in enumerate(axes)]
    if not primary:
        cards += [card("PCOUNT", 0), card("GCOUNT", 1)]
    cards += list(extra)
    values = list(star_pixels(width, height)) * planes
    formats = {8: ">B", 16: ">h", 32: ">i", 64: ">q", -32: ">f", -64: ">d"}
    if bitpix == 16:
        values = [v - 32768 for v in values]
    if bitpix == 8:
        values = [min(v, 255) for v in values]
    body = b"".join(struct.pack(formats[bitpix], v) for v in values)
    return header(cards) + pad(body)


def fits_seeds():
    clear("fits_memory")
    optics = [card("XPIXSZ", 3.76), card("FOCALLEN", 800.0), card("APTDIA", 200.0)]
    write("fits_memory", "uint16-bzero.fits",
          fits_image(16, 16, 16, extra=[card("BZERO", 32768), card("BSCALE", 1)] + optics))
    write("fits_memory", "float32-topdown.fits",
          fits_image(-32, 12, 10, extra=[card("ROWORDER", "TOP-DOWN")]))
    write("fits_memory", "float64.fits", fits_image(-64, 8, 8))
    write("fits_memory", "int32-blank.fits", fits_image(32, 8, 9, extra=[card("BLANK", 100)]))
    write("fits_memory", "uint8-rgb.fits", fits_image(8, 8, 8, planes=3))
    write("fits_memory", "int64.fits", fits_image(64, 8, 8))
    empty_primary = header([card("SIMPLE", True), card("BITPIX", 8), card("NAXIS", 0),
                            card("EXTEND", True)])
    write("fits_memory", "image-extension.fits",
          empty_primary + fits_image(16, 8, 8, primary=False))
    table = header([card("XTENSION", "BINTABLE"), card("BITPIX", 8), card("NAXIS", 2),
                    card("NAXIS1", 4), card("NAXIS2", 1), card("PCOUNT", 0), card("GCOUNT", 1),
                    card("TFIELDS", 1), card("TFORM1", "1J")]) + pad(b"\0\0\0\1")
    write("fits_memory", "table-only.fits", empty_primary + table)
    write("fits_memory", "truncated.fits", fits_image(16, 64, 64)[:2880 + 1000])
    write("fits_memory", "huge-claim.fits",
          header([card("SIMPLE", True), card("BITPIX", -64), card("NAXIS", 2),
                  card("NAXIS1", 2000000000), card("NAXIS2", 2000000000)]))
    return fits_image(16, 16, 16, extra=optics)


# --- images through Qt -----------------------------------------------------------------

def png(width, height, colour_type, depth, pixel):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp(width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(
        b"".join(bytes([x * 20 % 256, y * 20 % 256, 128]) for x in range(width)).ljust(row, b"\0")
        for y in range(height))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 54) + info + pixels


def tiff(width, height, bits):
    pixels = b"".join(struct.pack("<H" if bits == 16 else "<B", (x * y * 97) % (1 << bits))
                      for y in range(height) for x in range(width))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, bits), (259, 3, 1, 1),
               (262, 3, 1, 1), (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, height),
               (279, 4, 1, len(pixels))]
    ifd_at = 8 + len(pixels)
    ifd = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHII", tag, kind, count, value) for tag, kind, count, value in entries)
    return b"II*\0" + struct.pack("<I", ifd_at) + pixels + ifd + b"\0\0\0\0"


def image_seeds():
    clear("qt_image")
    write("qt_image", "grey8.png", png(12, 10, 0, 8, lambda x, y: bytes([(x * y * 7) % 256])))
    write("qt_image", "grey16.png", png(10, 10, 0, 16, lambda x, y: struct.pack(">H", x * 4000 + y)))
    write("qt_image", "rgb8.png", png(9, 9, 2, 8, lambda x, y: bytes([x * 20, y * 20, 99])))
    write("qt_image", "rgba16.png",
          png(8, 8, 6, 16, lambda x, y: struct.pack(">HHHH", x * 8000, y * 8000, 5, 65535)))
    write("qt_image", "rgb.bmp", bmp(9, 8))
    write("qt_image", "grey8.tif", tiff(10, 8, 8))
    write("qt_image", "grey16.tif", tiff(8, 8, 16))
    write("qt_image", "tiny.png", png(2, 2, 0, 8, lambda x, y: b"\x80"))
    write("qt_image", "huge-claim.png",
          png(1, 1, 0, 8, lambda x, y: b"\0").replace(struct.pack(">II", 1, 1),
                                                      struct.pack(">II", 100000, 100000), 1))
    write("qt_image", "gif-not-accepted.gif", b"GIF89a\x01\0\x01\0\0\0\0;")
    convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")
    if convert:
        source = os.path.join(CORPUS, "qt_image", "rgb8.png")
        target = os.path.join(CORPUS, "qt_image", "rgb8.jpg")
        subprocess.run([convert, source, "-quality", "80", target], check=True)


# --- Alpaca ----------------------------------------------------------------------------

def sensor(width, height):
    return struct.pack("<ii", width, height)


def alpaca_seeds():
    clear("alpaca_json")
    clear("alpaca_image_bytes")
    replies = {
        "value-true": {"Value": True, "ClientTransactionID": 1, "ServerTransactionID": 7,
                       "ErrorNumber": 0, "ErrorMessage": ""},
        "value-number": {"Value": 6248, "ErrorNumber": 0, "ErrorMessage": ""},
        "not-connected": {"ErrorNumber": 1031, "ErrorMessage": "Camera is not connected"},
        "device-error": {"ErrorNumber": 1280, "ErrorMessage": "Exposure failed\nbadly"},
        "value-list": {"Value": ["a", "b"], "ErrorNumber": 0},
    }
    for name, reply in replies.items():
        write("alpaca_json", name + ".json", sensor(64, 48) + json.dumps(reply).encode())
    grey = [[(x * 10 + y) for y in range(8)] for x in range(9)]
    write("alpaca_json", "imagearray-rank2.json",
          sensor(16, 12) + json.dumps({"Type": 2, "Rank": 2, "Value": grey,
                                       "ErrorNumber": 0}).encode())
    colour = [[[x, y, 7] for y in range(8)] for x in range(8)]
    write("alpaca_json", "imagearray-rank3.json",
          sensor(16, 12) + json.dumps({"Type": 2, "Rank": 3, "Value": colour,
                                       "ErrorNumber": 0}).encode())
    write("alpaca_json", "not-json", sensor(16, 12) + b"<html>502 Bad Gateway</html>")

    def image_bytes(element_type, rank, width, height, planes, fmt, error=0, message=b""):
        header = struct.pack("<11i", 1, error, 1, 2, 44, element_type, element_type, rank,
                             width, height, planes if rank == 3 else 0)
        if error:
            return header + message
        values = [((x * 7 + y * 3 + p) % 200) for x in range(width) for y in range(height)
                  for p in range(planes)]
        return header + b"".join(struct.pack("<" + fmt, v) for v in values)

    types = {"int16": (1, "h"), "int32": (2, "i"), "double": (3, "d"), "single": (4, "f"),
             "uint64": (5, "Q"), "byte": (6, "B"), "int64": (7, "q"), "uint16": (8, "H"),
             "uint32": (9, "I")}
    for name, (kind, fmt) in types.items():
        write("alpaca_image_bytes", name, sensor(16, 12) + image_bytes(kind, 2, 9, 8, 1, fmt))
    write("alpaca_image_bytes", "uint16-colour",
          sensor(16, 12) + image_bytes(8, 3, 8, 8, 3, "H"))
    write("alpaca_image_bytes", "device-error",
          sensor(16, 12) + image_bytes(8, 2, 0, 0, 1, "H", error=1280, message=b"Not ready"))
    write("alpaca_image_bytes", "short-header", sensor(16, 12) + b"\1\0\0\0\0\0")


# --- INDI BLOBs ------------------------------------------------------------------------

def indi_seeds(frame):
    clear("indi_blob")
    def message(blob, attributes='format=".fits"', wrap=True):
        text = base64.b64encode(blob).decode()
        if wrap:
            text = "\n".join(text[i:i + 72] for i in range(0, len(text), 72))
        return ('<setBLOBVector device="CCD Simulator" name="CCD1" state="Ok" '
                'timestamp="2027-01-04T22:00:00">\n'
                '<oneBLOB name="CCD1" size="%d" enclen="%d" %s>\n%s\n</oneBLOB>\n'
                '</setBLOBVector>\n' % (len(blob), len(text), attributes, text))
    write("indi_blob", "fits-frame.xml", message(frame))
    write("indi_blob", "fits-fz-format.xml", message(frame, 'format=".fits.fz"', wrap=False))
    write("indi_blob", "jpeg-format.xml", message(b"\xff\xd8\xff\xe0", 'format=".jpg"'))
    write("indi_blob", "attached.xml",
          '<setBLOBVector device="CCD Simulator" name="CCD1"><oneBLOB name="CCD1" size="5760" '
          'format=".fits" attached="true"/></setBLOBVector>')
    write("indi_blob", "state-only.xml",
          '<setBLOBVector device="CCD Simulator" name="CCD1" state="Busy"></setBLOBVector>')
    write("indi_blob", "cut-base64.xml", message(frame)[:-60] + "</oneBLOB></setBLOBVector>")
    write("indi_blob", "two-messages.xml",
          '<setNumberVector device="CCD Simulator" name="CCD_INFO"><oneNumber name="CCD_PIXEL_SIZE">'
          '3.8</oneNumber></setNumberVector>' + message(frame, wrap=False))


# --- HTTP ------------------------------------------------------------------------------

def http_seeds():
    clear("http_request")
    requests = {
        "get-reading": "GET /api/v1/reading HTTP/1.1\r\nHost: localhost:8080\r\n\r\n",
        "get-page": "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: text/html\r\n\r\n",
        "get-stream": "GET /api/v1/readings HTTP/1.1\r\nHost: [::1]:8080\r\n"
                      "Accept: text/event-stream\r\n\r\n",
        "head": "HEAD /api/v1/reading HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "post": "POST /api/v1/reading HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n"
                "\r\nhello",
        "chunked": "PUT / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "5\r\nhello\r\n0\r\n\r\n",
        "rebinding": "GET /api/v1/reading HTTP/1.1\r\nHost: evil.example:8080\r\n\r\n",
        "pipelined": "GET /api/v1/reading HTTP/1.1\r\nHost: localhost\r\n\r\n"
                     "GET /missing HTTP/1.1\r\nHost: localhost\r\n\r\n"
                     "GET /api/v1/readings HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "http10": "GET /api/v1/reading HTTP/1.0\r\n\r\n",
        "range": "GET / HTTP/1.1\r\nHost: localhost\r\nRange: bytes=0-10,20-30,-5\r\n\r\n",
        "query": "GET /api/v1/reading?x=%00%ff&y=1#frag HTTP/1.1\r\nHost: localhost\r\n"
                 "Connection: close\r\n\r\n",
        "bad-line": "GET\r\n\r\n",
    }
    for name, text in requests.items():
        write("http_request", name, text)


# --- command lines ---------------------------------------------------------------------

def argv(*arguments):
    return "\0".join(arguments)


def option_seeds():
    clear("focus_options")
    clear("launch_options")
    focus = {
        "files": argv("--json", "--star", "512,384", "a.fits", "b.png"),
        "series": argv("--series", "1.fits", "2.fits"),
        "indi": argv("--indi", "localhost:7624", "--camera", "CCD Simulator", "--frames", "3",
                     "--exposure", "0.5"),
        "alpaca-autofocus": argv("--alpaca", "127.0.0.1:11111", "--camera", "0", "--focuser",
                                 "0", "--autofocus", "--backlash", "auto", "--range", "4000",
                                 "--tolerance", "0.2", "--pixel-size", "3.76",
                                 "--focal-ratio", "5"),
        "listen-serve": argv("--indi", "[::1]:7624", "--camera", "C", "--listen", "--serve",
                             "127.0.0.1:8080"),
        "measure-backlash": argv("--indi", "h", "--camera", "C", "--focuser", "F",
                                 "--measure-backlash"),
        "discover": argv("--alpaca-discover", "127.0.0.1:32227", "--json"),
        "watch-serve": argv("--watch", "/data/night", "--serve", "8080", "--tolerance", "0.3",
                            "--series"),
        "explain": argv("--explain", "out.png", "--pixel-size", "3.76", "--focal-ratio", "7",
                        "star.fits"),
        "verbose": argv("--alpaca", "127.0.0.1:11111", "--camera", "0", "--verbose"),
        "help": argv("--help"),
        "version": argv("-v"),
        "bad": argv("--star", "nan,1", "--frames", "-1", "--serve=", "x"),
    }
    for name, text in focus.items():
        write("focus_options", name, text)
    launch = {
        "reading": argv("--focus-reading"),
        "log-serve": argv("--focus-reading", "--log", "/tmp/readings.csv", "--serve", "8080"),
        "equals": argv("--focus-reading", "--serve=[::1]:8080", "--log=x.csv"),
        "help": argv("-h"),
        "version": argv("--version"),
        "stray": argv("--log", "x", "extra"),
    }
    for name, text in launch.items():
        write("launch_options", name, text)


if __name__ == "__main__":
    frame = fits_seeds()
    image_seeds()
    alpaca_seeds()
    indi_seeds(frame)
    http_seeds()
    option_seeds()
