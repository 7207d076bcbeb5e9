"""Memory: repeated calls of every drop-in leave the resident size and the
core's live blocks where they were, and an allocation that fails in C++
reaches Python as MemoryError, after which the module works on."""

import ctypes
import ctypes.util
import os
import resource
import subprocess
import sys
import warnings

import numpy as np
import pytest

from zvneighborhood import _core
from hostile_cases import FUNCTIONS, ordinary_call

# ASan keeps freed memory in quarantine, so the resident size grows there
# whatever the code does; its own checks cover that build.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")
CALLS = 10**4
# Trimmed, 10**4 calls of every function grow the resident size by at most
# a page; a leak of 200 bytes a call (malloc'd, never freed) grew it 2 to 3 MB.
GROWTH_BOUND = 2**20

_LIBC = ctypes.CDLL(ctypes.util.find_library("c"))
# glibc's: free memory back to the system. Once earlier work in the process
# has freed large arrays, glibc raises its mmap and trim thresholds (up to
# 32 and 64 MB), and the next calls' blocks come from heaps it no longer
# trims: h_maxima's resident size then grew 3.5 MB per 10**4 calls after the
# command-line tests ran in the same pytest worker (0.4 MB with the
# threshold fixed by MALLOC_MMAP_THRESHOLD_), all of it free memory that
# malloc_trim returns. Measured after a trim, the size is the live memory's.
_TRIM = getattr(_LIBC, "malloc_trim", None)


def resident_bytes():
    """The resident size, of the live memory where malloc can say which is."""
    if _TRIM is not None:
        _TRIM(0)
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize()


@pytest.mark.memory
@pytest.mark.skipif(SANITIZED, reason="ASan's quarantine grows the resident size")
@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_repeated_calls_leave_the_resident_size_flat(name):
    row = FUNCTIONS[name]
    image = np.random.default_rng(3).integers(0, 9, (6, 7)).astype(np.float64)
    call = ordinary_call(row, image)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for _ in range(CALLS // 10):
            row.ours(**call)
        resident, (live, _) = resident_bytes(), _core._host_blocks()
        for _ in range(CALLS):
            row.ours(**call)
        growth = resident_bytes() - resident
    assert growth < GROWTH_BOUND, f"{growth} bytes more after {CALLS} calls"
    assert _core._host_blocks()[0] == live


# Erosion by a 4000 x 4000 footprint: numpy's 16 MB of mask fit under the
# limit, the operations' quarter gigabyte of offsets does not.
OUT_OF_MEMORY = """
import resource
import numpy as np
import zvneighborhood.ndimage as ndimage
from zvneighborhood import _core

footprint = np.ones((4000, 4000), bool)
footprint[0, 0] = False
image = np.zeros((5, 6))
with open("/proc/self/statm") as statm:
    mapped = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (mapped + 100 * 2**20, resource.RLIM_INFINITY))
live = _core._host_blocks()[0]
for threads in (1, 2):
    try:
        ndimage.grey_erosion(image, footprint=footprint, threads=threads)
    except MemoryError as error:
        print(error)
print(_core._host_blocks()[0] == live)
print(ndimage.grey_erosion(np.arange(4.0), size=2).tolist())
"""


@pytest.mark.skipif(SANITIZED, reason="ASan's shadow memory needs more address space than "
                                      "any limit that shows a failure")
def test_an_allocation_failing_in_cpp_raises_memory_error_and_leaves_no_block():
    result = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY], capture_output=True,
                            text=True, env=dict(os.environ), timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == ["std::bad_alloc", "std::bad_alloc", "True",
                                          "[0.0, 0.0, 1.0, 2.0]"]
