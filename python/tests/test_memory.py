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


# ASan's shadow memory needs more address space than any limit that shows
# a failure.
LIMITED = pytest.mark.skipif(SANITIZED, reason="address-space limits under ASan")


def limited_child_lines(source):
    """The lines that source, run in a fresh interpreter, prints."""
    result = subprocess.run([sys.executable, "-c", source], capture_output=True, text=True,
                            env=dict(os.environ), timeout=300)
    assert result.returncode == 0, result.stderr
    return result.stdout.splitlines()


@LIMITED
def test_an_allocation_failing_in_cpp_raises_memory_error_and_leaves_no_block():
    assert limited_child_lines(OUT_OF_MEMORY) == ["std::bad_alloc", "std::bad_alloc", "True",
                                                  "[0.0, 0.0, 1.0, 2.0]"]


# The foresting transform and the peaks of a 2000 x 2000 image under
# address-space limits rising in steps of 8 MB above what the process maps
# with its arrays made: each call finishes with the unlimited call's result
# or raises MemoryError (numpy's or the operations' std::bad_alloc) with no
# block of the core left live and the caller's output untouched; some limit
# leaves numpy room and the operations none.
LIMITED_REGION_GROWING = """
import resource
import numpy as np
import zvneighborhood.ndimage as ndimage
from zvneighborhood import _core, feature

image = (np.arange(2000 * 2000) * 37 % 256).astype(np.uint8).reshape(2000, 2000)
markers = np.zeros(image.shape, np.int32)
markers[::50, ::50] = 1 + np.arange(40 * 40).reshape(40, 40)
levels = np.random.default_rng(1).integers(0, 3, image.shape).astype(np.float32)
output = np.empty(image.shape, np.int32)
calls = {
    "watershed_ift": (lambda: ndimage.watershed_ift(image, markers, output=output),
                      ndimage.watershed_ift(image, markers)),
    "peak_local_max": (lambda: feature.peak_local_max(levels, min_distance=1),
                       feature.peak_local_max(levels, min_distance=1)),
}
with open("/proc/self/statm") as statm:
    mapped = int(statm.read().split()[0]) * resource.getpagesize()
live = _core._host_blocks()[0]
for name, (call, expected) in calls.items():
    for extra in range(4, 132, 8):
        output[...] = -7
        resource.setrlimit(resource.RLIMIT_AS, (mapped + extra * 2**20, resource.RLIM_INFINITY))
        try:
            result = call()
            outcome = "finished" if np.array_equal(result, expected) else "another result"
        except MemoryError as error:
            outcome = str(error) if (output == -7).all() else "output written"
        finally:
            resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY,) * 2)
        print(name, outcome if _core._host_blocks()[0] == live else "blocks left live")
"""


@LIMITED
def test_region_growing_under_address_space_limits_finishes_or_raises_memory_error():
    outcomes = [line.split(" ", 1) for line in limited_child_lines(LIMITED_REGION_GROWING)]
    faults = [f"{name}: {outcome}" for name, outcome in outcomes
              if outcome not in ("finished", "std::bad_alloc")
              and not outcome.startswith("Unable to allocate")]
    assert not faults, "\n".join(faults)
    assert ["watershed_ift", "std::bad_alloc"] in outcomes
