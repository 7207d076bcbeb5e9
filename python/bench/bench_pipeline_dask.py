"""Times the segmentation pipeline on dask (zvneighborhood.dask.segmentation)
on a synthetic nuclei volume stored as zarr (--size, a cube's edge; chunks
of --chunk), on a local cluster of --workers worker processes of one
thread and --memory-limit each: each step's seconds, the total, the
throughput, and each worker's peak resident memory (and the caller's,
which floods the assembled volume). --compare also segments the volume in
one process and checks that the labels are identical. Not a test.

    PYTHONPATH=build/test/python /usr/bin/python3 python/bench/bench_pipeline_dask.py --size 512
"""

import argparse
import os
import resource
import tempfile
import threading
import time

import numpy as np

from zvneighborhood.segmentation import SegmentationSettings, segment
from zvneighborhood.segmentation._synthetic import nuclei

SETTINGS = SegmentationSettings(sigma=1, min_size=30, min_distance=4)


def _peak_rss():
    """This process's peak resident memory in bytes (Linux counts KiB)."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def _rss():
    import psutil

    return psutil.Process().memory_info().rss


class _MemoryWatch(threading.Thread):
    """Samples each worker's resident memory every interval seconds, keeping
    the greatest: a worker's own peak counter would start at what a forked
    process inherits."""

    def __init__(self, client, interval=0.5):
        super().__init__(daemon=True)
        self.client, self.interval, self.peaks = client, interval, {}
        self.stopped = threading.Event()

    def run(self):
        while not self.stopped.wait(self.interval):
            try:
                for worker, rss in self.client.run(_rss).items():
                    self.peaks[worker] = max(self.peaks.get(worker, 0), rss)
            except Exception:  # noqa: BLE001 - a worker restarting misses one sample
                continue


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=512)
    parser.add_argument("--chunk", type=int, default=128)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--memory-limit", default="2GiB")
    parser.add_argument("--compare", action="store_true")
    arguments = parser.parse_args()
    import dask.array as da
    import distributed
    import zarr

    from zvneighborhood.dask import segmentation as chunked

    size = arguments.size
    start = time.perf_counter()
    image = nuclei((size,) * 3, round(701 * (size / 160) ** 3), 6, 23)
    folder = tempfile.mkdtemp(prefix="bench-pipeline-dask-")
    stored = zarr.open(os.path.join(folder, "nuclei.zarr"), mode="w", shape=image.shape,
                       chunks=(arguments.chunk,) * 3, dtype=image.dtype)
    stored[:] = image
    print(f"{size}^3 nuclei made and stored in {time.perf_counter() - start:.1f} s")
    expected = segment(image, SETTINGS, threads=arguments.workers).labels if arguments.compare \
        else None
    del image
    with distributed.LocalCluster(n_workers=arguments.workers, threads_per_worker=1,
                                  processes=True, memory_limit=arguments.memory_limit,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        source = da.from_zarr(os.path.join(folder, "nuclei.zarr"))
        watch = _MemoryWatch(client)
        watch.start()
        start = time.perf_counter()
        found = chunked.segment(source, SETTINGS, progress=lambda step: print(
            f"{time.perf_counter() - start:7.1f} s: {step} done", flush=True))
        labels_path = os.path.join(folder, "labels.zarr")
        found.labels.to_zarr(labels_path)
        total = time.perf_counter() - start
        watch.stopped.set()
        watch.join()
    load = os.getloadavg()[0]
    print(f"\n{size}^3 on {arguments.workers} workers (one thread, {arguments.memory_limit} "
          f"each), chunks {arguments.chunk}^3, {found.table['label'].size} objects; "
          f"load {load:.1f}\n")
    print("| step | s |\n|---|---|")
    for step, seconds in found.timings.items():
        print(f"| {step} | {seconds:.1f} |")
    print(f"| total (with the labels written) | {total:.1f} |")
    print(f"\nthroughput {size ** 3 / total / 1e6:.2f} Mpixel/s; peak resident memory per worker "
          f"(sampled every {watch.interval} s) "
          + ", ".join(f"{peak / 2**30:.2f}" for peak in watch.peaks.values())
          + f" GiB; the caller {_peak_rss() / 2**30:.2f} GiB")
    if expected is not None:
        same = np.array_equal(zarr.open(labels_path)[:], expected)
        print(f"labels identical to the in-memory pipeline's: {same}")


if __name__ == "__main__":
    main()
