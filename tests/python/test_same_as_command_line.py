"""sparvel.read gives, to the last bit, what sparvel-focus --json gives for a file with the same
pixels: every pixel type, grey and colour, and arrays laid out in any order in memory."""

import numpy as np
import pytest

import sparvel

# A frame with a reading: noisy, not square (a swapped axis shows), star off centre.
STAR = dict(width=192, height=160, crossingX=95.3, crossingY=82.6, phiCentral=35, theta=20,
            focusError=1.5, gain=2, readNoise=4, seed=3)


def grey16(frames):
    return frames.make(**STAR)


def grey8(frames):
    return frames.make(stretch8Bit=1, **STAR)


def colour(grey, dtype, alpha=False):
    """Three different channels from a grey frame, so that the weights of the luminance count."""
    g = grey.astype(np.float64)
    channels = [g, g * 0.8 + 3, g * 0.55 + 7]
    if alpha:
        channels.append(np.random.default_rng(5).uniform(0, np.iinfo(dtype).max, g.shape))
    return np.round(np.stack(channels, axis=2)).astype(dtype)


def with_blanks(pixels):
    pixels = pixels.copy()
    pixels[:3, :] = np.nan
    pixels[40, 7] = np.inf
    pixels[-1, -5:] = -np.inf
    return pixels


def unaligned(pixels):
    """The same pixels one byte past an aligned address."""
    buffer = np.zeros(pixels.nbytes + 1, np.uint8)
    view = np.frombuffer(buffer.data, pixels.dtype, pixels.size, offset=1).reshape(pixels.shape)
    view[...] = pixels
    assert not view.flags.aligned
    return view


# name -> (the pixels of the file, the array the module reads, the file's format); the array
# holds the file's pixels in whatever layout the case names.
CASES = {
    "uint16 grey, FITS": (grey16, lambda p: p, ".fits"),
    "uint16 grey, PNG": (grey16, lambda p: p, ".png"),
    "uint8 grey, PNG": (grey8, lambda p: p, ".png"),
    "uint8 grey, FITS": (grey8, lambda p: p, ".fits"),
    "int16 grey": (lambda f: (grey16(f).astype(np.int32) - 30000).astype(np.int16), lambda p: p,
                   ".fits"),
    "int32 grey": (lambda f: grey16(f).astype(np.int32) * 7 - 100000, lambda p: p, ".fits"),
    "float32 grey": (lambda f: grey16(f).astype(np.float32) / 65535, lambda p: p, ".fits"),
    "float64 grey": (lambda f: grey16(f) * 0.37 + 12.5, lambda p: p, ".fits"),
    "float32 with NaN and infinite pixels":
        (lambda f: with_blanks(grey16(f).astype(np.float32)), lambda p: p, ".fits"),
    "uint16 RGB, PNG": (lambda f: colour(grey16(f), np.uint16), lambda p: p, ".png"),
    "uint16 RGB, FITS": (lambda f: colour(grey16(f), np.uint16), lambda p: p, ".fits"),
    "uint8 RGB, PNG": (lambda f: colour(grey8(f) // 2, np.uint8), lambda p: p, ".png"),
    "uint8 RGBA, PNG": (lambda f: colour(grey8(f) // 2, np.uint8, alpha=True), lambda p: p,
                        ".png"),
    "uint16 RGBA, PNG": (lambda f: colour(grey16(f), np.uint16, alpha=True), lambda p: p, ".png"),
    "float64 RGB, FITS": (lambda f: colour(grey16(f), np.float64) / 3.0, lambda p: p, ".fits"),
    "grey as RGB, PNG": (lambda f: np.repeat(grey8(f)[:, :, None], 3, axis=2), lambda p: p,
                         ".png"),
    "Fortran order": (grey16, np.asfortranarray, ".fits"),
    "Fortran-order colour": (lambda f: colour(grey16(f), np.uint16), np.asfortranarray, ".png"),
    "rows flipped (a view)": (lambda f: grey16(f)[::-1], lambda p: p, ".fits"),
    "columns flipped (a view)": (lambda f: grey16(f)[:, ::-1], lambda p: p, ".fits"),
    "cropped (a view)": (lambda f: grey16(f)[7:151, 11:183], lambda p: p, ".fits"),
    "transposed (a view)": (lambda f: grey16(f).T, lambda p: p, ".fits"),
    "colour flipped and cropped (a view)":
        (lambda f: colour(grey16(f), np.uint16)[::-1, 5:-5], lambda p: p, ".png"),
    "every other pixel (a view)": (grey16, lambda p: np.repeat(np.repeat(p, 2, 0), 2, 1)[::2, ::2],
                                   ".fits"),
    "channels first, moved last (a view)":
        (lambda f: colour(grey16(f), np.uint16),
         lambda p: np.moveaxis(np.ascontiguousarray(np.moveaxis(p, 2, 0)), 0, 2), ".png"),
    "big-endian uint16": (grey16, lambda p: p.astype(">u2"), ".fits"),
    "big-endian float64": (lambda f: grey16(f) * 0.25, lambda p: p.astype(">f8"), ".fits"),
    "unaligned uint16": (grey16, unaligned, ".fits"),
    "unaligned float32 colour": (lambda f: colour(grey16(f), np.float32), unaligned, ".fits"),
    "no star": (lambda f: np.full((64, 80), 1000, np.uint16), lambda p: p, ".fits"),
}


@pytest.mark.parametrize("case", list(CASES))
def test_reading_equals_the_command_lines(case, frames, command_line):
    file_pixels, layout, suffix = CASES[case]
    pixels = file_pixels(frames)
    array = layout(pixels)
    assert array.shape == pixels.shape and array.dtype.kind == pixels.dtype.kind
    np.testing.assert_array_equal(array, pixels)
    if "(a view)" in case:
        assert not array.flags.c_contiguous and array.base is not None
    expected = command_line(pixels, suffix)
    reading = sparvel.read(array).as_dict()
    assert reading.pop("file") is None
    assert reading == expected
    if case != "no star":
        assert expected["status"] == "ok", expected


def test_read_file_equals_the_command_line(frames, command_line, tmp_path):
    for suffix in (".fits", ".png"):
        pixels = colour(grey16(frames), np.uint16)
        expected = command_line(pixels, suffix)
        path = tmp_path / f"frame{suffix}"  # the file command_line wrote
        reading = sparvel.read_file(path).as_dict()
        assert reading.pop("file") == str(path)
        assert reading == expected
        assert sparvel.read_file(str(path)).as_dict() == sparvel.read_file(bytes(path)).as_dict()


@pytest.mark.parametrize("star", [(40.0, 30.0), (95, 82)])
def test_star_hint_as_the_command_lines(star, frames, command_line):
    # A second star where the hint points: the hint decides which is read.
    pixels = frames.make(secondStarX=40, secondStarY=30, secondStarPeak=30000, **STAR)
    expected = command_line(pixels, ".fits", "--star", f"{star[0]},{star[1]}")
    reading = sparvel.read(pixels, star).as_dict()
    del reading["file"]
    assert reading == expected
    assert sparvel.read(pixels, star=np.array(star)).as_dict() == sparvel.read(pixels, star).as_dict()


def test_series_keeps_the_sign_as_the_command_line(frames, programs, tmp_path):
    """Through the 0/180 degree turn, as sparvel-focus --series reads the same files."""
    from conftest import focus_json, write_image

    # Past 180 degrees the generator's angle wraps and, with it, the sign of its error.
    angles = [177.5, 178.8, 179.6, 180.4, 181.3, 182.7]
    paths, arrays = [], []
    for i, angle in enumerate(angles):
        wrapped = dict(phiCentral=angle % 180, focusError=STAR["focusError"] * (-1) ** (angle // 180))
        pixels = frames.make(**{**STAR, **wrapped, "seed": 10 + i})
        arrays.append(pixels)
        paths.append(tmp_path / f"turn{i}.fits")
        write_image(paths[-1], pixels)
    expected = focus_json(programs["focus"], paths, "--series")
    alone = focus_json(programs["focus"], paths)
    series = sparvel.Series()
    readings = [series.read(array).as_dict() for array in arrays]
    for reading, line in zip(readings, expected):
        line.pop("file")
        assert reading.pop("file") is None
        assert reading == line
    signs = {np.sign(r["focus_error_px"]) for r in readings}
    assert len(signs) == 1, readings
    # Read alone, the frames past the turn change sign: the series is what keeps it.
    assert len({np.sign(line["focus_error_px"]) for line in alone}) == 2

    from_files = sparvel.Series()
    assert [from_files.read_file(p).as_dict()["focus_error_px"] for p in paths] == \
        [r["focus_error_px"] for r in readings]
    from_files.reset()
    assert from_files.read_file(paths[-1]).as_dict()["focus_error_px"] == \
        alone[-1]["focus_error_px"]
