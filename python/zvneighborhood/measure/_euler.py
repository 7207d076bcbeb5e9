"""euler_number, as scikit-image 0.19 has it: the Euler characteristic of
the pixels above 0, counted as the alternating sum of the cells of a cell
complex built on them, each cell assigned to the 2x2 (2x2x2) window whose
last pixel anchors it. The windows' configurations are counted in C++; the
table of each configuration's share is derived here from the complex."""

import itertools

import numpy as np

from .. import _core
from ..ndimage import _support
from ..ndimage._regions import _image


def _window_shares(ndim, face_connected):
    """Per configuration of a window of 2**ndim pixels, coded with bit k
    for the pixel at the k-th offset in C order, its share
    of the Euler characteristic. Face connectivity: pixels are the vertices and a
    cell spanning the axes S is present when every pixel of it is set; full
    connectivity: pixels are closed unit cubes and the cell of their
    boundary spanning S at the window's centre is present when any pixel
    containing it is set. Cells spanning |S| axes count (-1)**|S|."""
    offsets = list(itertools.product((0, 1), repeat=ndim))
    shares = np.zeros(2 ** len(offsets), np.int64)
    for code in range(shares.size):
        on = {offset for k, offset in enumerate(offsets) if code >> k & 1}
        for size in range(ndim + 1):
            for axes in itertools.combinations(range(ndim), size):
                if face_connected:
                    cell = [o for o in offsets if all(o[a] == 1 for a in range(ndim) if a not in axes)]
                    present = all(o in on for o in cell)
                else:
                    cell = [o for o in offsets if all(o[a] == 1 for a in axes)]
                    present = any(o in on for o in cell)
                shares[code] += (-1) ** size * present
    return shares


_SHARES = {(ndim, face): _window_shares(ndim, face) for ndim in (2, 3) for face in (False, True)}


def euler_number(image, connectivity=None, *, threads=1):
    """The Euler characteristic of the pixels above 0 of a 2-D or 3-D
    image: objects minus holes in 2-D, objects plus cavities minus tunnels
    in 3-D. connectivity 1 joins pixels across faces, image.ndim (the
    default) across corners too; 2 in 3-D is not built, as in scikit-image.

    >>> euler_number(np.array([[1, 1, 1], [1, 0, 1], [1, 1, 1]]))
    0
    >>> euler_number(np.array([[1, 0], [0, 1]]), connectivity=1)
    2
    """
    threads = _support.check_threads(threads)
    image = np.asarray(image)
    if image.ndim not in (2, 3):
        raise ValueError(f"euler_number: only 2-D and 3-D images are supported, not {image.ndim}-D")
    if connectivity is None:
        connectivity = image.ndim
    if image.ndim == 3 and connectivity == 2:
        raise NotImplementedError("For 3D images, Euler number is implemented for connectivities 1 and 3 only")
    if image.size == 0:
        return 0  # no cells; the windows of a long empty axis would take long to count
    if image.dtype.kind not in "biuf" or image.dtype.itemsize > 8:
        image = image > 0
    image = _image(image)
    counts = _core.window_configurations(image, threads)
    return int(np.dot(_SHARES[image.ndim, connectivity == 1], counts))
