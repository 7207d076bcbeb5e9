"""expand_labels, as scikit-image 0.19 has it: every background pixel
within distance of a label takes the label of its nearest labelled pixel,
the nearest as the library's Euclidean distance transform finds it (scipy's
choice among equally near ones); the labels are read at the nearest
pixels in C++."""

import numpy as np

from .. import _core
from ..ndimage import _support
from ..ndimage._distance import distance_transform_edt
from ..ndimage._regions import _image


def expand_labels(label_image, distance=1, *, threads=1):
    """label_image with each label grown by distance into the background
    (0), without overlap: a background pixel takes its nearest label (here
    the pixel 2 from both labels takes the first).

    >>> expand_labels(np.array([0, 1, 0, 0, 0, 2]), distance=2)
    array([1, 1, 1, 1, 2, 2])
    """
    threads = _support.check_threads(threads)
    label_image = np.asarray(label_image)
    if label_image.ndim == 0:
        raise IndexError("expand_labels: a 0-d label image has no pixels to grow into")
    if label_image.size == 0:
        return label_image.copy()  # at once, however long its other axes
    labels = _image(label_image)
    distances, nearest = distance_transform_edt(label_image == 0, return_indices=True, threads=threads)
    expanded = np.empty(labels.shape, labels.dtype)
    # nearest[k] holds the subscripts along numpy's axis k: reversed, the
    # compiled module's dimension k.
    _core.labels_at_features(labels, nearest[::-1], distances, float(distance), expanded, threads)
    return expanded.astype(label_image.dtype, copy=False)
