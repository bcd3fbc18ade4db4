"""sparvel.read_field against sparvel-focus --field --json on generated star fields of known
tilt: the same stars and the same plane, to the last bit, for the same pixels."""

import json
import os
import subprocess

import numpy as np
import pytest

import sparvel


def read_fits_u16(path):
    """The unsigned 16-bit frame sparvel-make-field writes (BZERO 32768, ROWORDER TOP-DOWN),
    row 0 at the top as the program reads it."""
    with open(path, "rb") as f:
        data = f.read()
    cards, offset = {}, 0
    while True:
        block = data[offset:offset + 2880].decode("ascii")
        offset += 2880
        for i in range(0, 2880, 80):
            card = block[i:i + 80]
            if card.startswith("END"):
                break
            if card[8:10] == "= ":
                cards[card[:8].strip()] = card[10:].split("/")[0].strip().strip("'").strip()
        else:
            continue
        break
    assert cards["BITPIX"] == "16" and cards["NAXIS"] == "2"
    width, height = int(cards["NAXIS1"]), int(cards["NAXIS2"])
    raw = np.frombuffer(data, dtype=">i2", count=width * height, offset=offset)
    pixels = (raw.astype(np.int32) + int(float(cards["BZERO"]))).astype(np.uint16)
    pixels = pixels.reshape(height, width)
    return pixels if cards.get("ROWORDER") == "TOP-DOWN" else pixels[::-1]


@pytest.fixture(scope="module")
def make_field():
    path = os.environ.get("SPARVEL_MAKE_FIELD")
    if not path or not os.access(path, os.X_OK):
        raise pytest.UsageError(f"SPARVEL_MAKE_FIELD must name the built generator (got {path!r})")
    return path


def field_json(focus, path, *options):
    run = subprocess.run([focus, "--field", "--json", *options, str(path)], capture_output=True,
                         text=True, timeout=300)
    assert run.returncode in (0, 1), run.stderr
    (line,) = [json.loads(line) for line in run.stdout.splitlines()]
    line.pop("file")
    return line


@pytest.mark.parametrize("settings, optics", [
    (["tiltX=0.0004", "tiltY=-0.0002", "seed=3"], []),
    (["tiltX=-0.0003", "tiltY=0.0001", "phiCentral=70", "seed=5"], ["3.76", "5"]),
    (["stars=3", "seed=7"], []),  # too few stars: no map, and the reason
])
def test_field_equals_the_command_line(programs, make_field, tmp_path, settings, optics):
    path = tmp_path / "field.fits"
    subprocess.run([make_field, str(path), "width=2000", "height=1400", *settings], check=True,
                   capture_output=True, timeout=120)
    options = ["--pixel-size", optics[0], "--focal-ratio", optics[1]] if optics else []
    expected = field_json(programs["focus"], path, *options)
    keywords = {"pixel_size": float(optics[0]), "focal_ratio": float(optics[1])} if optics else {}
    got = sparvel.read_field(read_fits_u16(path), **keywords)
    expected.pop("focuser_position", None)
    got.pop("focuser_position", None)
    assert got == expected
    if "stars=3" in settings:
        assert got["field"] is None and got["message"]
    else:
        assert got["field"]["stars_used"] >= 6


def test_field_refuses_what_read_refuses():
    with pytest.raises(ValueError):
        sparvel.read_field(np.zeros((0, 10), dtype=np.uint16))
    with pytest.raises(TypeError):
        sparvel.read_field(np.zeros((64, 64), dtype=np.complex64))
    with pytest.raises(ValueError):
        sparvel.read_field(np.zeros((64, 64), dtype=np.uint16), pixel_size=3.76)
