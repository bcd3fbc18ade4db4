"""Bad arrays, arguments and files raise the right exception with the command line's reason,
never a crash or a huge allocation. Each runs in a child process, so that a crash fails its
case instead of ending the suite."""

import json
import os
import subprocess
import sys
import textwrap

import pytest

# Runs CODE, which ends in an expression that must raise; prints what was raised and the most
# memory the child ever held.
CHILD = """
import json, os, resource, sys
import numpy as np
import sparvel
from numpy.lib.stride_tricks import as_strided
folder = sys.argv[1]
try:
    exec(compile(sys.argv[2], "case", "exec"))
    outcome = {"raised": None}
except Exception as error:
    outcome = {"raised": type(error).__name__, "message": str(error),
               "os_error": isinstance(error, OSError)}
outcome["peak_mb"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(json.dumps(outcome))
"""

GREY = "np.full((64, 64), 500, np.uint16)"

# name -> (code, the exception's type, words of its message)
ARRAYS = {
    "a list": ("sparvel.read([[1, 2], [3, 4]])", "TypeError", "numpy array"),
    "None": ("sparvel.read(None)", "TypeError", "NoneType"),
    "int64 pixels": ("sparvel.read(np.zeros((64, 64), np.int64))", "TypeError", "int64"),
    "uint32 pixels": ("sparvel.read(np.zeros((64, 64), np.uint32))", "TypeError", "uint32"),
    "bool pixels": ("sparvel.read(np.zeros((64, 64), bool))", "TypeError", "bool"),
    "complex pixels": ("sparvel.read(np.zeros((64, 64), np.complex64))", "TypeError", "complex"),
    "float16 pixels": ("sparvel.read(np.zeros((64, 64), np.float16))", "TypeError", "float16"),
    "objects": ("sparvel.read(np.full((64, 64), None))", "TypeError", "object"),
    "records": ("sparvel.read(np.zeros((64, 64), 'u2,u2'))", "TypeError", "got"),
    "a scalar array": ("sparvel.read(np.array(5, np.uint16))", "ValueError", "got shape ()"),
    "one dimension": ("sparvel.read(np.zeros(4096, np.uint16))", "ValueError", "(4096,)"),
    "four dimensions": ("sparvel.read(np.zeros((2, 64, 64, 3), np.uint16))", "ValueError",
                        "(2, 64, 64, 3)"),
    "two channels": ("sparvel.read(np.zeros((64, 64, 2), np.uint16))", "ValueError",
                     "(height, width, 3 or 4)"),
    "channels first": ("sparvel.read(np.zeros((3, 64, 64), np.uint16))", "ValueError",
                       "channels go last"),
    "no rows": ("sparvel.read(np.zeros((0, 64), np.uint16))", "ValueError", "no pixels"),
    "no pixels at all": ("sparvel.read(np.zeros((0, 0, 3), np.uint8))", "ValueError",
                         "no pixels"),
    "too small": ("sparvel.read(np.zeros((4, 100), np.uint16))", "ValueError", "too small"),
    "a hostile shape: a terapixel of one value":
        ("sparvel.read(as_strided(np.zeros(1, np.uint16), (10**6, 10**6), (0, 0)))",
         "ValueError", "too large"),
    "a hostile shape: one row too wide":
        ("sparvel.read(as_strided(np.zeros(1, np.float64), (8, 2**40), (0, 0)))",
         "ValueError", "too large"),
    "a hostile colour shape":
        ("sparvel.read(as_strided(np.zeros(1, np.uint8), (2**20, 2**20, 3), (0, 0, 0)))",
         "ValueError", "too large"),
    "just over the size limit":
        ("sparvel.read(as_strided(np.zeros(1, np.uint8), (12001, 10000), (0, 0)))",
         "ValueError", "the limit is 120 megapixels"),
    "all NaN": ("sparvel.read(np.full((64, 64), np.nan, np.float32))", "ValueError",
                "no usable pixels"),
    "all infinite": ("sparvel.read(np.full((64, 64, 3), np.inf))", "ValueError",
                     "no usable pixels"),
    "a masked array": ("sparvel.read(np.ma.masked_array(np.zeros((64, 64)), mask=False))",
                       "TypeError", "filled(np.nan)"),
    "a series, wrong type": ("sparvel.Series().read(np.zeros((64, 64), np.int64))", "TypeError",
                             "int64"),
}

ARGUMENTS = {
    "star as text": (f"sparvel.read({GREY}, star='512,384')", "TypeError", "star wants (x, y)"),
    "star of one number": (f"sparvel.read({GREY}, star=(3,))", "TypeError", "star wants (x, y)"),
    "star of three": (f"sparvel.read({GREY}, star=(3, 4, 5))", "TypeError", "star wants"),
    "star not finite": (f"sparvel.read({GREY}, star=(float('nan'), 4))", "ValueError",
                        "star wants (x, y)"),
    "star of truth values": (f"sparvel.read({GREY}, star=(True, False))", "TypeError",
                             "star wants"),
    "pixel size alone": (f"sparvel.read({GREY}, pixel_size=3.76)", "ValueError",
                         "needs both pixel_size and focal_ratio"),
    "focal ratio alone": (f"sparvel.read({GREY}, focal_ratio=5)", "ValueError", "needs both"),
    "pixel size zero": (f"sparvel.read({GREY}, pixel_size=0, focal_ratio=5)", "ValueError",
                        "pixel_size wants a number from 0.1 to 100; got 0"),
    "focal ratio too large": (f"sparvel.read({GREY}, pixel_size=3, focal_ratio=1e6)",
                              "ValueError", "focal_ratio wants a number from 0.5 to 100"),
    "focal ratio as text": (f"sparvel.read({GREY}, pixel_size=3, focal_ratio='f/5')",
                            "TypeError", "focal_ratio wants a number"),
    "optics by position": (f"sparvel.read({GREY}, None, 3.76, 5)", "TypeError", "argument"),
    "an unknown keyword": (f"sparvel.read({GREY}, exposure=2)", "TypeError", "argument"),
}


def _write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def _card(text):
    return text.ljust(80).encode("latin-1")  # any byte, as a hostile file has them


FITS_HEADER = lambda *cards: b"".join(_card(c) for c in cards + ("END",)).ljust(2880)  # noqa: E731

FILES = {
    "no such file": ("sparvel.read_file(os.path.join(folder, 'missing.fits'))",
                     "FileNotFoundError", "missing.fits: no such file"),
    "a folder": ("sparvel.read_file(folder)", "IsADirectoryError", "is a directory"),
    "an empty file": ("sparvel.read_file(os.path.join(folder, 'empty.fits'))", "OSError",
                      "empty.fits: the file is empty"),
    "not an image": ("sparvel.read_file(os.path.join(folder, 'notes.txt'))", "OSError",
                     "not an image file this program reads"),
    "a truncated FITS file": ("sparvel.read_file(os.path.join(folder, 'cut.fits'))", "OSError",
                              "truncated"),
    "a FITS header claiming a huge image": ("sparvel.read_file(os.path.join(folder, 'huge.fits'))",
                                            "OSError", "too large"),
    "a header with bytes that are not text":
        ("sparvel.read_file(os.path.join(folder, 'latin.fits'))", "OSError",
         "latin.fits: not a readable FITS file: illegal BITPIX keyword value"),
    "a FIFO": ("sparvel.read_file(os.path.join(folder, 'pipe'))", "OSError",
               "is not a regular file"),
    "a number for a path": ("sparvel.read_file(42)", "TypeError", "int"),
    "a series, a missing file": ("sparvel.Series().read_file(os.path.join(folder, 'x.png'))",
                                 "FileNotFoundError", "no such file"),
}


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("bad"))
    _write(path, "empty.fits", b"")
    _write(path, "notes.txt", b"focus at 4120 steps\n" * 10)
    _write(path, "cut.fits", FITS_HEADER("SIMPLE  =                    T", "BITPIX  =                   16",
                                         "NAXIS   =                    2", "NAXIS1  =                  512",
                                         "NAXIS2  =                  512") + b"\0" * 2880)
    _write(path, "huge.fits", FITS_HEADER("SIMPLE  =                    T", "BITPIX  =                  -64",
                                          "NAXIS   =                    2", "NAXIS1  =               200000",
                                          "NAXIS2  =               200000"))
    # A value the reason quotes, in bytes that are not UTF-8.
    _write(path, "latin.fits", FITS_HEADER("SIMPLE  =                    T", "BITPIX  = '\xff\xfeab'",
                                           "NAXIS   =                    2", "NAXIS1  =                   64",
                                           "NAXIS2  =                   64") + b"\0" * 8192)
    os.mkfifo(os.path.join(path, "pipe"))
    return path


def run_child(code, folder):
    run = subprocess.run([sys.executable, "-c", CHILD, folder, textwrap.dedent(code)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, f"the child ended with {run.returncode}: {run.stderr[-2000:]}"
    return json.loads(run.stdout.splitlines()[-1])


@pytest.mark.parametrize("case", list(ARRAYS) + list(ARGUMENTS) + list(FILES))
def test_raises_with_the_reason(case, folder):
    code, raised, words = {**ARRAYS, **ARGUMENTS, **FILES}[case]
    outcome = run_child(code, folder)
    assert outcome["raised"] == raised, outcome
    assert words in outcome["message"], outcome
    if case not in ("optics by position", "an unknown keyword"):  # pybind11's own, which lists the signature
        assert "\n" not in outcome["message"]
    assert outcome["os_error"] == (case in FILES and raised != "TypeError")
    # Nothing near the size the hostile shapes ask for: numpy, Qt and the module itself.
    assert outcome["peak_mb"] < 400, outcome


def test_the_same_arrays_read_when_well_formed(folder):
    """The child's harness itself: a good call raises nothing."""
    outcome = run_child(f"r = sparvel.read({GREY}); assert r.status == 'no_star', r", folder)
    assert outcome["raised"] is None, outcome
