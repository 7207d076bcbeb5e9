"""clear_border, as scikit-image 0.19 has it: the objects (components of
equal label, fully connected) that touch the border, or the pixels outside
mask, set to bgval."""

import numpy as np

from .._in_place import NOT_GIVEN, given_in_place
from ..measure._label import label
from ..ndimage import _support
from ..ndimage._regions import paint


def clear_border(labels, buffer_size=0, bgval=0, in_place=NOT_GIVEN, mask=None, *, out=None, threads=1):
    """labels with every object within buffer_size of the image's border
    (or touching a pixel outside mask) set to bgval.

    >>> clear_border(np.array([[1, 0, 0, 0], [0, 0, 2, 0], [0, 0, 0, 0]]))
    array([[0, 0, 0, 0],
           [0, 0, 2, 0],
           [0, 0, 0, 0]])
    """
    in_place = given_in_place(in_place, "clear_border")
    threads = _support.check_threads(threads)
    if any(buffer_size >= s for s in labels.shape) and mask is None:
        raise ValueError("buffer size may not be greater than labels size")
    if out is not None:
        np.copyto(out, labels, casting="no")
        in_place = True
    if not in_place:
        out = labels.copy()
    elif out is None:
        out = labels
    if mask is not None:
        if out.shape != mask.shape:
            # scikit-image raises a tuple here, which Python refuses with TypeError.
            raise ValueError(f"labels and mask should have the same shape but are {out.shape} and {mask.shape}")
        if mask.dtype != bool:
            raise TypeError("mask should be of type bool.")
    objects = label(out, background=0, threads=threads)
    if mask is not None:
        touching = np.unique(objects[~mask])
    else:
        ext = buffer_size + 1
        faces = []
        for axis in range(out.ndim):
            for side in (slice(ext), slice(-ext, None)):
                box = [slice(None)] * out.ndim
                box[axis] = side
                faces.append(np.unique(objects[tuple(box)]))
        touching = np.unique(np.concatenate(faces)) if faces else np.zeros(0, objects.dtype)
    if touching.size:
        # Painted in native byte order (the operations read no other), then
        # written back into a byte-swapped out.
        target = out if out.dtype.isnative else out.astype(out.dtype.newbyteorder("="))
        paint(objects, touching.astype(objects.dtype), np.full(touching.size, bgval, target.dtype), target,
              threads)
        if target is not out:
            out[...] = target
    return out
