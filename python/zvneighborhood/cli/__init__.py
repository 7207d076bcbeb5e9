"""The command-line tool ``zvnh``: morphology, filters, labelling and
reconstruction on image files, with the package's functions doing the work.

>>> main(["info", "no-such-file.png"])
1
"""

from .main import main

__all__ = ["main"]
