"""Scaling of zvneighborhood.dask over local clusters of 1, 2, 4 and 8 worker
processes, on a uint8 volume stored in zarr: grey dilation by a ball of
radius 2 and 26-connected labelling, zarr to zarr, beside what dask users do
today (map_overlap over scipy.ndimage for the dilation; scipy's label on the
whole array in one process). Each run starts a fresh cluster, so that a
worker's peak resident memory is that run's. Not a test.

    PYTHONPATH=build/dev/python /usr/bin/python3 python/bench/bench_dask.py
"""

import argparse
import os
import shutil
import tempfile
import time

import dask
import dask.array as da
import distributed
import numpy as np
import scipy.ndimage as scipy_ndimage
import zarr

import zvneighborhood.dask.ndimage as chunked
import zvneighborhood.ndimage as whole

BALL = np.sum(np.mgrid[-2:3, -2:3, -2:3] ** 2, axis=0) <= 4
CUBE = np.ones((3, 3, 3), bool)


def volume(path, side, chunk):
    """Smoothed noise as uint8 grey values, written chunk by chunk: about
    half of it above 128, in blobs that cross chunks."""
    if os.path.exists(path):
        return da.from_zarr(path)
    noise = da.random.RandomState(7).random((side,) * 3, chunks=chunk)
    smooth = noise.map_overlap(scipy_ndimage.gaussian_filter, depth=8, boundary="reflect",
                               sigma=2.0, dtype=np.float64)
    grey = ((smooth - 0.5) * 2000 + 128).clip(0, 255).astype(np.uint8)
    with dask.config.set(scheduler="threads"):
        grey.to_zarr(path)
    return da.from_zarr(path)


def _sample_memory(dask_worker):
    """Starts sampling the worker's resident memory every 5 ms (the kernel's
    peak counter is no use here: a spawned process inherits its parent's)."""
    import threading

    import psutil

    process = psutil.Process()
    dask_worker.bench_peak = process.memory_info().rss
    dask_worker.bench_sampling = True

    def sample():
        while dask_worker.bench_sampling:
            dask_worker.bench_peak = max(dask_worker.bench_peak, process.memory_info().rss)
            time.sleep(0.005)

    threading.Thread(target=sample, daemon=True).start()
    return dask_worker.bench_peak / 2 ** 20


def _warm_up():
    import scipy.ndimage  # noqa: F401

    import zvneighborhood.dask.ndimage  # noqa: F401


def _peak_memory(dask_worker):
    dask_worker.bench_sampling = False
    return dask_worker.bench_peak / 2 ** 20


def peer_dilation(image):
    return image.map_overlap(scipy_ndimage.grey_dilation, depth=2, boundary="none",
                             footprint=BALL, dtype=image.dtype)


def our_dilation(image):
    return chunked.grey_dilation(image, footprint=BALL)


def our_label(image):
    return chunked.label(image > 128, CUBE)


def run(workers, build, source, target):
    """Seconds from zarr to zarr on a fresh cluster, and the workers' memory."""
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        # Imports on the workers are not the job's time.
        client.run(_warm_up)
        start_memory = list(client.run(_sample_memory).values())
        image = da.from_zarr(source)
        result = build(image)
        count = None
        if isinstance(result, tuple):
            result, count = result
        shutil.rmtree(target, ignore_errors=True)
        began = time.perf_counter()
        stored = da.to_zarr(result, target, compute=False)
        if count is None:
            dask.compute(stored)
        else:
            count = int(dask.compute(stored, count)[1])
        seconds = time.perf_counter() - began
        peaks = list(client.run(_peak_memory).values())
    return seconds, max(start_memory), max(peaks), count


def whole_array(call, source, target):
    """Seconds of call on the whole image: computing alone, and from zarr to
    zarr (read whole, computed, written whole) as a one-process run does."""
    began = time.perf_counter()
    image = zarr.open(source, "r")[...]
    read = time.perf_counter()
    result = call(image)
    computed = time.perf_counter()
    labels = result[0] if isinstance(result, tuple) else result
    zarr.save_array(target, labels, chunks=zarr.open(source, "r").chunks)
    return computed - read, time.perf_counter() - began, result


SECTION = "## Chunked execution on dask"


def write_section(path, lines):
    """Replaces (or appends) the section SECTION of the markdown file at
    path with a heading, a note on how it was measured, and lines."""
    with open(path) as f:
        text = f.read()
    # Before the operations sections that bench/ops/run.sh writes below
    # their marker, which it keeps what stands above.
    following = [position for position in (text.find("\n## ", text.find(SECTION) + 1),
                                           text.find("\n<!-- ")) if position >= 0]
    start = text.find(SECTION)
    if start < 0:
        start = min(following, default=len(text))
    end = min([position + 1 for position in following if position > start], default=len(text))
    section = [SECTION, "",
               "Written by `python/bench/bench_dask.py --write-section docs/benchmarks.md`. Each "
               "row runs on a fresh local cluster of worker processes (one thread each), from "
               "a zarr store on disk to another; the machine is shared with other jobs, so "
               "the load at the start is given. RSS is sampled every 5 ms in each worker.", "",
               *lines, "", ""]
    with open(path, "w") as f:
        f.write(text[:start].rstrip("\n") + "\n\n" + "\n".join(section) + text[end:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--side", type=int, default=512)
    parser.add_argument("--chunk", type=int, default=128)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--directory", help="where the zarr stores go (default: a temporary one)")
    parser.add_argument("--write-section", metavar="MARKDOWN",
                        help="also put the tables into this file's section " + repr(SECTION))
    arguments = parser.parse_args()
    lines = []

    def emit(text=""):
        print(text)
        lines.append(text)

    directory = arguments.directory or tempfile.mkdtemp(prefix="bench_dask_")
    source = os.path.join(directory, f"grey{arguments.side}.zarr")
    target = os.path.join(directory, "result.zarr")
    volume(source, arguments.side, arguments.chunk)
    side, chunk = arguments.side, arguments.chunk
    emit(f"uint8 {side}^3 in {chunk}^3 chunks ({(side // chunk) ** 3} chunks of "
          f"{chunk ** 3 / 2 ** 20:.0f} MiB), zarr to zarr; {os.cpu_count()} cores, load "
          f"{os.getloadavg()[0]:.1f} at start")
    emit()
    emit("| job | workers | seconds | speed-up against 1 worker | worker RSS at start MiB "
          "| worker peak RSS MiB |")
    emit("|---|---:|---:|---:|---:|---:|")
    jobs = [("dilation, ball r=2: zvneighborhood.dask", our_dilation),
            ("dilation, ball r=2: map_overlap over scipy.ndimage", peer_dilation),
            ("label, 26-connected: zvneighborhood.dask", our_label)]
    counts = {}
    times = {}
    peaks = {}
    for name, build in jobs:
        first = None
        for workers in arguments.workers:
            seconds, start_memory, peak, count = run(workers, build, source, target)
            first = first or seconds
            counts[name] = count
            times[name, workers] = seconds
            peaks[name, workers] = peak - start_memory
            emit(f"| {name} | {workers} | {seconds:.2f} | {first / seconds:.1f}x "
                  f"| {start_memory:.0f} | {peak:.0f} |")
        if name.startswith("label"):
            labels = zarr.open(target, "r")[...]
        elif name.endswith("zvneighborhood.dask"):
            dilated = zarr.open(target, "r")[...]
        else:
            peer_dilated = zarr.open(target, "r")[...]
    emit()
    emit("| whole array in one process | computing, seconds | zarr to zarr, seconds |")
    emit("|---|---:|---:|")
    rows = [("scipy.ndimage.label (threshold included)",
             lambda image: scipy_ndimage.label(image > 128, CUBE)),
            ("zvneighborhood.ndimage.label (threshold included)",
             lambda image: whole.label(image > 128, CUBE)),
            ("scipy.ndimage.grey_dilation", lambda image: scipy_ndimage.grey_dilation(
                image, footprint=BALL)),
            ("zvneighborhood.ndimage.grey_dilation", lambda image: whole.grey_dilation(
                image, footprint=BALL))]
    results = {}
    whole_times = {}
    for name, call in rows:
        computing, zarr_to_zarr, results[name] = whole_array(call, source, target)
        whole_times[name] = computing, zarr_to_zarr
        emit(f"| {name} | {computing:.2f} | {zarr_to_zarr:.2f} |")
    expected, expected_count = results[rows[0][0]]
    expected_dilated = results[rows[2][0]]
    emit()
    fewest, most = min(arguments.workers), max(arguments.workers)
    ours, peer, labelling = (name for name, _ in jobs)
    emit(f"- Dilation, {most} workers against {fewest}: "
         f"{times[ours, fewest] / times[ours, most]:.1f}x for zvneighborhood.dask, "
         f"{times[peer, fewest] / times[peer, most]:.1f}x for map_overlap over scipy; at "
         f"{most} workers zvneighborhood.dask takes {times[ours, most]:.2f} s, "
         f"{times[peer, most] / times[ours, most]:.1f}x less than map_overlap over scipy.")
    scipy_computing, scipy_zarr = whole_times[rows[0][0]]
    emit(f"- Labelling through dask on {fewest} worker: {times[labelling, fewest]:.2f} s, "
         f"{times[labelling, fewest] / scipy_computing:.2f}x scipy's whole-array label "
         f"(computing only), {times[labelling, fewest] / scipy_zarr:.2f}x the same zarr to "
         f"zarr, {times[labelling, fewest] / whole_times[rows[1][0]][1]:.2f}x our whole-array "
         f"label zarr to zarr.")
    emit(f"- Peak RSS above a worker's start: at most "
         f"{max(peaks[key] for key in peaks if key[1] == fewest):.0f} MiB on {fewest} worker, "
         f"{max(peaks[key] for key in peaks if key[1] == most):.0f} MiB on each of {most}; "
         f"an input chunk is {chunk ** 3 / 2 ** 20:.0f} MiB and its labels "
         f"{4 * chunk ** 3 / 2 ** 20:.0f} MiB, the volume {side ** 3 / 2 ** 20:.0f} MiB.")
    label_name = jobs[2][0]
    emit(f"labels equal scipy's, numbering included: "
          f"{np.array_equal(labels, expected) and counts[label_name] == expected_count} "
          f"({expected_count} components); dilations equal scipy's: "
          f"{np.array_equal(dilated, expected_dilated)} (ours), "
          f"{np.array_equal(peer_dilated, expected_dilated)} (map_overlap over scipy)")
    if arguments.write_section:
        write_section(arguments.write_section, lines)
    if not arguments.directory:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
