"""The command-line tool ``zvnh``: morphology, filters, labelling and
reconstruction on image files, with the package's functions doing the work.

>>> import os, tempfile
>>> import numpy as np
>>> folder = tempfile.mkdtemp()
>>> np.save(os.path.join(folder, "ramp.npy"), np.arange(6).reshape(2, 3))
>>> main(["dilate", os.path.join(folder, "ramp.npy"), os.path.join(folder, "out.npy"),
...       "--footprint", "box:1x2"])
0
>>> np.load(os.path.join(folder, "out.npy"))
array([[1, 2, 2],
       [4, 5, 5]])
"""

from .tool import main

__all__ = ["main"]
