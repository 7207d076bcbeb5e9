"""The Euclidean distance transform of a 512^3 volume: ours whole and chunked
on dask (1 to 8 workers, checked equal to the whole-array result) beside
scipy.ndimage's and, where it imports, the `edt` package's (a peer from the
package index, for comparison only; run this script with an interpreter
that has it, e.g. a virtual environment over Debian's packages). Each call
runs in a fresh process; the figures are its seconds and the growth of its
peak resident size over the call, beyond the distances it returns.

    PYTHONPATH=$PWD/build/test/python taskset -c 0-7 /usr/bin/python3 python/bench/bench_distance_dask.py
"""

import argparse
import json
import os
import sys
import tempfile
import time

import numpy as np

from bench_distance import in_fresh_process, status_bytes


def blobs(side, seed=0):
    """Smoothed noise thresholded at its median: round objects, half of the
    voxels foreground."""
    import scipy.ndimage as scipy_ndimage
    rng = np.random.default_rng(seed)
    noise = scipy_ndimage.uniform_filter(rng.random((side,) * 3, dtype=np.float32), 9)
    return noise > np.median(noise)


def _call(name):
    """The named call; each imports its library here, before the clock starts,
    so that a child loads only its own."""
    if name == "scipy":
        import scipy.ndimage as scipy_ndimage
        return scipy_ndimage.distance_transform_edt
    if name.startswith("edt"):
        import edt
        threads = 8 if "8" in name else 1
        return lambda image: edt.edt(image, parallel=threads)
    import zvneighborhood.ndimage as ndimage
    if name.startswith("ours, "):
        threads = int(name.split()[1])
        return lambda image: ndimage.distance_transform_edt(image, threads=threads)
    import dask
    import dask.array as da
    from zvneighborhood.dask import ndimage as chunked
    workers = int(name.split()[2])

    def chunked_call(image):
        with dask.config.set(scheduler="threads", num_workers=workers):
            return chunked.distance_transform_edt(da.from_array(image, chunks=128)).compute()
    return chunked_call


def child(path, name, reference):
    image = np.load(path)
    call = _call(name)
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    before = status_bytes("VmRSS")
    start = time.perf_counter()
    result = call(image)
    seconds = time.perf_counter() - start
    extra = max(0, status_bytes("VmHWM") - before - result.nbytes)
    # edt gives float32: equal to ours rounded.
    equal = bool(np.array_equal(result, np.load(reference, mmap_mode="r").astype(result.dtype)))
    return dict(call=name, seconds=round(seconds, 2), extra_mib=round(extra / 2**20, 1), equal=equal)


def measure(path, name, reference):
    code = (f"import sys; sys.argv = ['', 'child']; import bench_distance_dask as b;"
            f"print(repr(b.child({path!r}, {name!r}, {reference!r})))")
    return eval(in_fresh_process(code).strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--side", type=int, default=512)
    parser.add_argument("--json", help="write the rows here as well")
    parser.add_argument("--calls", help="only the calls whose names contain this")
    arguments = parser.parse_args()
    print(f"load: {os.getloadavg()}", flush=True)
    rows = []
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "image.npy")
        np.save(path, blobs(arguments.side))
        reference = os.path.join(directory, "whole.npy")
        import zvneighborhood.ndimage as ndimage
        np.save(reference, ndimage.distance_transform_edt(np.load(path), threads=8))
        calls = ["ours, 1 thread", "ours, 8 threads"]
        calls += [f"ours dask {w} workers" for w in (1, 2, 4, 8)]
        calls += ["scipy"]
        try:
            import edt  # noqa: F401
            calls += ["edt", "edt 8 threads"]
        except ImportError:
            pass
        for name in calls:
            if arguments.calls and arguments.calls not in name:
                continue
            row = measure(path, name, reference)
            rows.append(row)
            print(row, f"load {os.getloadavg()[0]:.1f}", flush=True)
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump(rows, out, indent=1)


if __name__ == "__main__" and sys.argv[1:2] != ["child"]:
    main()
