"""The packages' lists of public names against the places the tests find
them: every function of the drop-in packages has its row in the hostile
table (where the hostile calls, the threads and the memory tests take
it), and the chunked ndimage lists every chunked form it defines."""

import inspect

import zvneighborhood
from zvneighborhood.dask import ndimage as chunked_ndimage
from hostile_cases import FUNCTIONS


def test_every_public_function_of_the_packages_has_its_row():
    packages = [getattr(zvneighborhood, name) for name in zvneighborhood.__all__
                if inspect.ismodule(getattr(zvneighborhood, name))]
    public = {f"{package.__name__.split('.', 1)[1]}.{name}" for package in packages
              for name in package.__all__ if inspect.isfunction(getattr(package, name))}
    assert not public - set(FUNCTIONS), sorted(public - set(FUNCTIONS))


def test_the_chunked_ndimage_lists_every_form_it_defines():
    defined = {name for name, value in vars(chunked_ndimage).items()
               if inspect.isfunction(value) and not name.startswith("_")}
    assert defined == set(chunked_ndimage.__all__)
