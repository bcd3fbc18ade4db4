"""The focus reading of a star seen through a Sparvel focusing mask, as sparvel-focus gives it."""

import os
from typing import Any, Dict, Optional, Sequence, Tuple, Union

import numpy.typing as npt

__version__: str

_Path = Union[str, bytes, os.PathLike]
_Point = Tuple[float, float]

class Reading:
    """One frame's reading: the fields of sparvel-focus's --json line, each an attribute.

    The numbers are None unless status is 'ok'."""

    @property
    def status(self) -> str:
        """'ok', 'no_star', 'too_faint', 'no_pattern' or 'unreadable' (docs/readings.md)."""
    @property
    def reason(self) -> str:
        """Why there is no reading, as a code: 'none', 'spikes_too_faint', ... (docs/readings.md)."""
    @property
    def message(self) -> str:
        """Why there is no reading, in the command line's words; empty when there is one."""
    @property
    def ok(self) -> bool: ...
    @property
    def file(self) -> Optional[str]:
        """The file read, or None for an array."""
    @property
    def focus_error_px(self) -> Optional[float]:
        """The focus error in pixels along the central spike's normal."""
    @property
    def focus_error_sigma_px(self) -> Optional[float]:
        """The focus error's standard deviation in pixels."""
    @property
    def phi_central(self) -> Optional[float]:
        """The central spike's angle in degrees, from +x towards +y (y down)."""
    @property
    def phi_outer(self) -> Optional[_Point]: ...
    @property
    def theta(self) -> Optional[float]:
        """Half the angle between the outer spikes, in degrees."""
    @property
    def star_xy(self) -> Optional[_Point]:
        """The star's centre in pixels from the top-left corner."""
    @property
    def crossing_xy(self) -> Optional[_Point]: ...
    @property
    def defocus_um(self) -> Optional[float]:
        """The defocus at the focal plane in micrometres, when pixel_size and focal_ratio are given."""
    @property
    def defocus_sigma_um(self) -> Optional[float]: ...
    @property
    def critical_zone_um(self) -> Optional[float]: ...
    @property
    def verdict(self) -> Optional[str]:
        """'in_focus', 'out_of_focus' or 'cannot_tell', when the optics are given."""
    @property
    def sign_afresh(self) -> Optional[str]:
        """In a Series: why the sign started afresh at this frame, else None."""
    def as_dict(self) -> dict[str, Any]:
        """The fields as sparvel-focus --json writes them (lists for pairs)."""

def read(
    image: npt.NDArray[Any],
    star: Optional[Sequence[float]] = None,
    *,
    pixel_size: Optional[float] = None,
    focal_ratio: Optional[float] = None,
) -> Reading:
    """Reads a frame from a numpy array: (height, width) grey or (height, width, 3 or 4)
    colour; uint8, uint16, int16, int32, float32 or float64; row 0 at the top.

    Raises TypeError for another type, ValueError for a wrong shape or an empty frame."""

def read_file(
    path: _Path,
    star: Optional[Sequence[float]] = None,
    *,
    pixel_size: Optional[float] = None,
    focal_ratio: Optional[float] = None,
) -> Reading:
    """Reads a FITS, PNG, JPEG, TIFF or BMP file as sparvel-focus reads it.

    Raises OSError (FileNotFoundError, IsADirectoryError) when it cannot be read."""

def read_field(
    image: npt.NDArray[Any],
    *,
    pixel_size: Optional[float] = None,
    focal_ratio: Optional[float] = None,
) -> Dict[str, Any]:
    """Every star of the frame and the sensor's focus plane fitted to them, as the dict of
    sparvel-focus --field --json's line for a file with these pixels (without "file")."""
    ...

class Series:
    """One telescope's frames in order, as sparvel-focus --series reads files: the focus
    error keeps its sign when the pattern turns through 0/180 degrees."""

    def __init__(self) -> None: ...
    def read(
        self,
        image: npt.NDArray[Any],
        star: Optional[Sequence[float]] = None,
        *,
        pixel_size: Optional[float] = None,
        focal_ratio: Optional[float] = None,
    ) -> Reading: ...
    def read_file(
        self,
        path: _Path,
        star: Optional[Sequence[float]] = None,
        *,
        pixel_size: Optional[float] = None,
        focal_ratio: Optional[float] = None,
    ) -> Reading: ...
    def reset(self) -> None:
        """Forgets the last angle: the next reading keeps the reader's own."""
