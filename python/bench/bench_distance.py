"""The distance transforms beside scipy.ndimage's (and OpenCV's exact 2-D
transform where cv2 imports): nanoseconds per pixel, the median of rounds,
on 1, 8 and 14 threads, and each call's peak memory beyond its outputs (the
growth of the peak resident size of a fresh process over the call). Results are checked
equal to scipy's before timing. Run with Debian's /usr/bin/python3 and the
build tree on PYTHONPATH, pinned (taskset) on a quiet machine:

    PYTHONPATH=build/test/python taskset -c 0-13 /usr/bin/python3 python/bench/bench_distance.py
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage


def blobs(shape, seed=0):
    """Smoothed noise thresholded: round objects on a background, about half
    of the pixels foreground."""
    rng = np.random.default_rng(seed)
    noise = scipy_ndimage.uniform_filter(rng.random(shape), 9)
    return noise > np.median(noise)


CASES = {"2-D 1000 x 1200": (1000, 1200), "3-D 256^3": (256, 256, 256)}


def calls(threads):
    yield "edt", (lambda a: ndimage.distance_transform_edt(a, threads=threads),
                  scipy_ndimage.distance_transform_edt)
    yield "edt + indices", (
        lambda a: ndimage.distance_transform_edt(a, return_indices=True, threads=threads),
        lambda a: scipy_ndimage.distance_transform_edt(a, return_indices=True))
    if threads == 1:
        yield "cdt chessboard", (ndimage.distance_transform_cdt,
                                 scipy_ndimage.distance_transform_cdt)
        yield "cdt taxicab", (lambda a: ndimage.distance_transform_cdt(a, "taxicab"),
                              lambda a: scipy_ndimage.distance_transform_cdt(a, "taxicab"))


def as_tuple(result):
    return result if isinstance(result, tuple) else (result,)


def median_seconds(call, image, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call(image)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def peak_growth(image, name, side, threads):
    """Peak resident growth (bytes) of one call in a fresh process that holds
    only the image, less the call's outputs."""
    with tempfile.NamedTemporaryFile(suffix=".npy") as saved:
        np.save(saved.name, image)
        code = (f"import sys; sys.argv = ['', 'child']; import bench_distance as b;"
                f"print(b.child({saved.name!r}, {name!r}, {side!r}, {threads}))")
        return int(in_fresh_process(code).split()[-1])


def in_fresh_process(code):
    """The standard output of code run by this interpreter in a new process
    that imports this directory's modules."""
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [os.path.dirname(os.path.abspath(__file__)), os.environ.get("PYTHONPATH", "")]))
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=environment, check=True)
    return run.stdout


def status_bytes(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise RuntimeError(f"no {field} in /proc/self/status")


def child(path, name, side, threads):
    image = np.load(path)
    call = dict(calls(threads))[name][0 if side == "ours" else 1]
    # Writing 5 to clear_refs starts the peak resident size (VmHWM) afresh.
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    before = status_bytes("VmRSS")
    result = call(image)
    outputs = sum(r.nbytes for r in as_tuple(result))
    return max(0, status_bytes("VmHWM") - before - outputs)


def opencv_seconds(image, rounds):
    try:
        import cv2
    except ImportError:
        return None
    cv2.setNumThreads(1)
    source = image.astype(np.uint8)
    ours = ndimage.distance_transform_edt(image)
    theirs = cv2.distanceTransform(source, cv2.DIST_L2, cv2.DIST_MASK_PRECISE)
    np.testing.assert_allclose(theirs, ours, rtol=1e-5)
    return median_seconds(lambda a: cv2.distanceTransform(a, cv2.DIST_L2, cv2.DIST_MASK_PRECISE),
                          source, rounds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--json", help="write the rows here as well")
    arguments = parser.parse_args()
    print(f"load: {os.getloadavg()}")
    rows = []
    for case, shape in CASES.items():
        image = blobs(shape)
        pixels = image.size
        for threads in (1, 8, 14):
            for name, (ours, theirs) in calls(threads):
                for mine, peer in zip(as_tuple(ours(image)), as_tuple(theirs(image))):
                    np.testing.assert_array_equal(mine, peer)
                mine = median_seconds(ours, image, arguments.rounds) * 1e9 / pixels
                row = dict(case=case, call=name, threads=threads, ours_ns=round(mine, 2))
                if threads == 1:
                    peer = median_seconds(theirs, image, max(1, arguments.rounds // 2)) * 1e9 / pixels
                    row.update(scipy_ns=round(peer, 2), speedup=round(peer / mine, 1),
                               ours_extra_mib=round(peak_growth(image, name, "ours", 1) / 2**20, 1),
                               scipy_extra_mib=round(peak_growth(image, name, "scipy", 1) / 2**20, 1))
                rows.append(row)
                print(row, flush=True)
        if len(shape) == 2:
            seconds = opencv_seconds(image, arguments.rounds)
            if seconds is not None:
                row = dict(case=case, call="edt", threads=1,
                           opencv_precise_ns=round(seconds * 1e9 / pixels, 2))
                rows.append(row)
                print(row, flush=True)
    print(f"load: {os.getloadavg()}")
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump(rows, out, indent=1)


if __name__ == "__main__" and sys.argv[1:2] != ["child"]:
    main()
