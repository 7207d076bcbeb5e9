"""Ctrl-C during a long call: SIGINT, sent to a child process while a
drop-in works with the GIL released, ends the call with KeyboardInterrupt
within LATENCY_LIMIT; a caller's output of the one-pass filters then holds,
at each pixel, either what it held before or the result; the process goes
on working. Binary morphology stands for the operations that take
BinaryOptions or a Cancellation argument (labelling and reconstruction are
stopped in the operations' own test)."""

import os
import select
import signal
import subprocess
import sys
import time

import pytest

# Measured on the 3000 x 3000 image, median of 5 runs: 18 ms (25 x 25 median, 1
# thread), 45 ms (4 threads: each worker ends its row), 6 to 10 ms (correlate),
# 18 ms (binary erosion).
LATENCY_LIMIT = 5.0

CHILD = r"""
import sys
import numpy as np
import scipy.ndimage as scipy_ndimage
from zvneighborhood import ndimage

name, threads = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(0)
image = rng.random((3000, 3000))  # correlate takes 1.2 s on 4 fast cores
output = np.full(image.shape, -1.0)
calls = {
    "median_filter": lambda: ndimage.median_filter(image, size=25, output=output,
                                                   threads=threads),
    "correlate": lambda: ndimage.correlate(image, np.ones((61, 61)), output=output,
                                           threads=threads),
    # About 2 s: each pass reads 441 neighbors per pixel.
    "binary_erosion": lambda: ndimage.binary_erosion(
        image > 0.5, structure=np.hypot(*np.mgrid[-12:13, -12:13]) <= 12, iterations=5,
        threads=threads),
}
print("ready", flush=True)
try:
    calls[name]()
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
# Written pixels of a filter's output hold the result: a sample of them
# against scipy's window.
written = np.flatnonzero(output.ravel() != -1)
if name != "binary_erosion":
    assert 0 < written.size < output.size, written.size
for pixel in rng.choice(written, min(written.size, 5), replace=False):
    y, x = np.unravel_index(pixel, image.shape)
    expected = getattr(scipy_ndimage, name)(
        image[max(0, y - 30):y + 31, max(0, x - 30):x + 31],
        **({"size": 25} if name == "median_filter" else {"weights": np.ones((61, 61))}))
    local = expected[min(y, 30), min(x, 30)]
    assert np.isclose(output.flat[pixel], local), (pixel, output.flat[pixel], local)
# Nothing left behind: the next call runs as usual.
small = rng.random((30, 40))
assert np.array_equal(ndimage.median_filter(small, size=5),
                      scipy_ndimage.median_filter(small, size=5))
print("checked", flush=True)
"""


def read_line(stream, timeout):
    ready, _, _ = select.select([stream], [], [], timeout)
    return stream.readline().strip() if ready else None


@pytest.mark.parametrize("name, threads", [("median_filter", 1), ("median_filter", 4),
                                           ("correlate", 4), ("binary_erosion", 1)])
def test_sigint_interrupts_a_long_call(name, threads):
    child = subprocess.Popen([sys.executable, "-c", CHILD, name, str(threads)],
                             stdout=subprocess.PIPE, text=True, env=os.environ)
    try:
        assert read_line(child.stdout, 60) == "ready"
        time.sleep(0.3)  # well inside the call, which takes seconds
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        line = read_line(child.stdout, LATENCY_LIMIT)
        latency = time.monotonic() - sent
        assert line == "interrupted", f"{line!r} after {latency:.3f} s"
        assert latency < LATENCY_LIMIT
        assert read_line(child.stdout, 60) == "checked"
        assert child.wait(60) == 0
    finally:
        child.kill()
        child.wait()
