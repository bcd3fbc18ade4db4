"""What the module says besides the numbers: its version, the reading's repr, its fields by
name, the defocus in micrometres, and a series's fresh starts, each as the command line has
them."""

import math
import subprocess

import numpy as np
import pytest

import sparvel
from conftest import write_image

STAR = dict(width=192, height=160, crossingX=95.3, crossingY=82.6, phiCentral=35, theta=20,
            focusError=1.5, gain=2, readNoise=4, seed=3)


def test_version_is_the_programs(programs):
    first = subprocess.run([programs["focus"], "--version"], capture_output=True, text=True,
                           check=True).stdout.splitlines()[0]
    assert first == f"sparvel-focus {sparvel.__version__}"


@pytest.mark.parametrize("name", ["a reading", "no star"])
def test_repr_reads_like_the_tables_line(name, frames, programs, tmp_path):
    pixels = frames.make(**STAR) if name == "a reading" else np.full((64, 64), 9, np.uint16)
    path = tmp_path / "a-frame-with-a-long-name.fits"
    write_image(path, pixels)
    table = subprocess.run([programs["focus"], str(path)], capture_output=True, text=True)
    row = table.stdout.splitlines()[1]
    assert row.startswith(str(path))
    assert repr(sparvel.read(pixels)) == f"<sparvel.Reading {row[len(str(path)):].strip()}>"


def test_fields_are_the_dicts(frames):
    for pixels in (frames.make(**STAR), np.full((64, 64), 9, np.uint16)):
        reading = sparvel.read(pixels)
        fields = reading.as_dict()
        for key, value in fields.items():
            got = getattr(reading, key)
            assert (list(got) if isinstance(got, tuple) else got) == value, key
        assert reading.ok == (fields["status"] == "ok")
        for key in ("defocus_um", "defocus_sigma_um", "critical_zone_um", "verdict", "sign_afresh"):
            assert getattr(reading, key) is None
            assert fields.get(key, None) is None


@pytest.mark.parametrize("pixel, ratio", [(3.76, 5.0), (2.4, 10), (9, 0.5), (100, 100)])
def test_defocus_from_the_optics(pixel, ratio, frames):
    """The focal plane's defocus: a ray through the pupil at radius u lands b u from the star,
    b = defocus / (2 N pixel), and each spike passes through b times its share's centroid,
    which puts e at (4 / (3 pi)) (2 + tan theta) b."""
    reading = sparvel.read(frames.make(**STAR), pixel_size=pixel, focal_ratio=ratio)
    e, sigma, theta = reading.focus_error_px, reading.focus_error_sigma_px, reading.theta
    per_px = 2 * ratio * pixel / (4 / (3 * math.pi) * (2 + math.tan(math.radians(theta))))
    assert reading.defocus_um == pytest.approx(e * per_px, rel=1e-12)
    assert reading.defocus_sigma_um == pytest.approx(sigma * per_px, rel=1e-12)
    zone = 4.88 * 0.55 * ratio**2
    assert reading.critical_zone_um == pytest.approx(zone, rel=1e-12)
    d, s = abs(reading.defocus_um), reading.defocus_sigma_um
    expected = ("in_focus" if d + 2 * s <= zone / 2 else
                "out_of_focus" if d - 2 * s > zone / 2 else "cannot_tell")
    assert reading.verdict == expected
    fields = reading.as_dict()
    assert (fields["defocus_um"], fields["critical_zone_um"], fields["verdict"]) == \
        (reading.defocus_um, reading.critical_zone_um, reading.verdict)
    assert f"defocus {reading.defocus_um:+.1f} +- {s:.1f} um ({expected})" in repr(reading)


def test_defocus_without_a_reading_is_none():
    reading = sparvel.read(np.full((64, 64), 9, np.uint16), pixel_size=3.76, focal_ratio=5)
    fields = reading.as_dict()
    for key in ("defocus_um", "defocus_sigma_um", "critical_zone_um", "verdict"):
        assert fields[key] is None and getattr(reading, key) is None


def test_series_says_why_the_sign_starts_afresh(frames, programs, tmp_path):
    angles = [40, 41, 70]  # the last turns too far: another target
    paths = []
    for i, angle in enumerate(angles):
        paths.append(tmp_path / f"frame{i}.fits")
        write_image(paths[-1], frames.make(**{**STAR, "phiCentral": angle, "seed": 30 + i}))
    run = subprocess.run([programs["focus"], "--json", "--series", *map(str, paths)],
                         capture_output=True, text=True)
    prefix = f"sparvel-focus: {paths[2]}: the sign starts afresh: "
    (said,) = [line for line in run.stderr.splitlines() if "starts afresh" in line]
    assert said.startswith(prefix) and said.endswith("another target")
    series = sparvel.Series()
    assert [series.read_file(p).sign_afresh for p in paths] == [None, None, said[len(prefix):]]
    assert [series.read(np.zeros((64, 64))).sign_afresh for _ in range(6)] == [None] * 6
    # Five frames without a reading lose the star; the next reading starts afresh.
    assert series.read_file(paths[0]).sign_afresh is not None


def test_stub_names_what_the_module_has():
    """The stub beside the module, which editors complete from, names exactly its functions,
    classes and their members."""
    import ast
    import os

    stub_path = os.path.join(os.path.dirname(sparvel.__file__), "sparvel.pyi")
    tree = ast.parse(open(stub_path).read())
    stubbed = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            stubbed[node.name] = None
        elif isinstance(node, ast.ClassDef):
            stubbed[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
        elif isinstance(node, ast.AnnAssign):
            stubbed[node.target.id] = None
    def public(names):
        return {n for n in names if not n.startswith("_")}

    assert set(stubbed) == public(dir(sparvel)) | {"__version__"}
    for name in ("Reading", "Series"):
        members = public(dir(getattr(sparvel, name))) | ({"__init__"} if name == "Series" else set())
        assert stubbed[name] == members, name
