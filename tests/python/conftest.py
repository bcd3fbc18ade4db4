"""What the tests of the Python module share: the programs of this build, frames made by the
project's generator, and sparvel-focus's own readings of files."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(__file__))
import imagefiles  # noqa: E402


def _program(variable):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise pytest.UsageError(f"{variable} must name the built program (got {path!r})")
    return path


@pytest.fixture(scope="session")
def programs():
    return {"focus": _program("SPARVEL_FOCUS"), "make_frame": _program("SPARVEL_MAKE_FRAME")}


class Frames:
    """Analytic frames from sparvel-make-frame, as arrays, each made once."""

    def __init__(self, make_frame, folder):
        self._make_frame = make_frame
        self._folder = folder
        self._made = {}

    def make(self, **settings):
        key = tuple(sorted(settings.items()))
        if key not in self._made:
            path = os.path.join(self._folder, f"frame{len(self._made)}.png")
            words = [f"{name}={value}" for name, value in sorted(settings.items())]
            subprocess.run([self._make_frame, path] + words, check=True, capture_output=True,
                           timeout=120)
            self._made[key] = imagefiles.read_png(path)
        return self._made[key].copy()


@pytest.fixture(scope="session")
def frames(programs, tmp_path_factory):
    return Frames(programs["make_frame"], str(tmp_path_factory.mktemp("frames")))


def focus_json(focus, paths, *options):
    """sparvel-focus --json's lines for the files, parsed."""
    run = subprocess.run([focus, "--json", *options, *map(str, paths)], capture_output=True,
                         text=True, timeout=300)
    assert run.returncode in (0, 1), run.stderr
    return [json.loads(line) for line in run.stdout.splitlines()]


def write_image(path, pixels):
    if str(path).endswith(".png"):
        imagefiles.write_png(path, pixels)
    else:
        imagefiles.write_fits(path, pixels)


@pytest.fixture
def command_line(programs, tmp_path):
    """The command line's reading of a file holding these pixels (in the format the suffix
    names), with the file's name taken out."""

    def read(pixels, suffix=".fits", *options):
        path = tmp_path / f"frame{suffix}"
        write_image(path, np.ascontiguousarray(pixels))
        (line,) = focus_json(programs["focus"], [path], *options)
        assert line.pop("file") == str(path)
        return line

    return read
