"""The module is the core's host: the core, loaded beside it with the
interpreter's local binding, calls this module's allocators and raiser, and
its errors arrive as NeighborhoodError subclasses."""

import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import zvneighborhood
from zvneighborhood import _core


def test_the_core_takes_its_memory_from_this_host_and_returns_it():
    live_before, taken_before = _core._host_blocks()
    zvneighborhood.Neighborhood.from_connectivity(4, 4)
    zvneighborhood.neighbor_table(zvneighborhood.Neighborhood.from_connectivity(2, 2), (4, 4))
    live_after, taken_after = _core._host_blocks()
    assert taken_after > taken_before
    assert live_after == live_before


def test_a_domain_error_raised_in_the_core_reaches_python_as_its_subclass():
    with pytest.raises(zvneighborhood.InvalidDomainError) as raised:
        zvneighborhood.check_domain(np.array([[0.0, 3.0]]))
    error = raised.value
    assert isinstance(error, zvneighborhood.NeighborhoodError)
    assert error.identifier == "images:neighborhood:invalidDomain"
    assert error.message == "The neighborhood domain must contain only zeros and ones."
    with pytest.raises(zvneighborhood.UnsupportedDataTypeError) as raised:
        zvneighborhood.Neighborhood.from_footprint(np.ones(3, np.float16))
    assert raised.value.identifier == "images:neighborhood:unsupportedDataType"


def test_a_fresh_interpreter_binds_the_core_to_this_module():
    # The interpreter's default dlopen flags (local binding) and nothing
    # imported before: the core's host symbols must resolve to the module's.
    script = (
        "import sys, os; assert not sys.getdlopenflags() & os.RTLD_GLOBAL\n"
        "import numpy as np, zvneighborhood as z\n"
        "try:\n"
        "    z.check_domain(np.float64(3))\n"
        "except z.InvalidScalarDomainError as e:\n"
        "    print(e.identifier)\n"
        "maps = open('/proc/self/maps').read()\n"
        "print('standalone' in maps, 'libzvneighborhood.so' in maps)\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            env=dict(os.environ), check=True)
    assert result.stdout.split("\n")[:2] == ["images:neighborhood:invalidScalarDomain",
                                             "False True"]


def test_the_package_reports_the_projects_version():
    cmake_lists = (pathlib.Path(__file__).parents[2] / "CMakeLists.txt").read_text()
    project_version = re.search(r"project\(zvneighborhood VERSION ([0-9.]+)", cmake_lists).group(1)
    assert zvneighborhood.__version__ == project_version
    # The core's text adds the build number.
    assert _core.library_version.startswith(project_version + ".")
