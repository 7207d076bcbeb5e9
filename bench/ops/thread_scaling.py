#!/usr/bin/python3
"""Thread scaling of the Python drop-ins on 3-D 256^3 uint8 volumes, beside
the machine's own bound: the throughput of as many separate one-thread
processes as the largest thread count, each pinned to a core of its own.

Every job writes into a preallocated output, as a caller that reuses its
arrays would. The threaded rows run in one process pinned to the cores
given; each round times every job at every thread count in turn (median
of --calls calls), and the tables give the median over --rounds rounds.
Before anything is timed, every thread count's output is compared with one
thread's (a difference stops the run).

Usage: thread_scaling.py [--cores 1-14] [--threads 1,2,4,8,14] [--rounds 5]
                         [--calls 9] [--write-section docs/benchmarks.md]
Run it from the build tree's Python package (PYTHONPATH=build/.../python)."""
import argparse
import datetime
import multiprocessing
import os
import statistics
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_timing import median_seconds  # noqa: E402

START = "<!-- The thread scaling section below is written by bench/ops/thread_scaling.py. -->"
END = "<!-- End of the thread scaling section. -->"


# What linux-perf (cpu-clock samples) showed of the 2-thread 3 x 3 x 3
# dilation before the pool, and what changed.
FINDINGS = (
    "Two threads were slower than one because of false sharing: each worker read, at every row, "
    "the call's tables (the footprint rows' offsets in 16-byte heap blocks, the strides, the "
    "boundary maps) that the calling thread had allocated beside the small blocks its own rows "
    "write at every row (coordinates, row states). With two threads the row bookkeeping "
    "(`RowEngine::locateSources`, a third of its samples on one load from those tables, and the "
    "row loop of `filterInto`) took 2 to 3 times the samples per call of one thread while the "
    "vector kernels' stayed the same, and the two threads together spent 1.6 to 2 times one "
    "thread's CPU time. Each row engine now reads copies of its own, and the profiles of one "
    "and of two threads have the same shape (`locateSources` 23% in both) and the same CPU "
    "time per call. The owner's stop counter, written at every row, had shared a cache line "
    "with the flag every worker reads; it has one of its own. Threads started per call waited "
    "0.54 ms on average (11 ms at most) for a core (`perf sched latency`, load about 10); the "
    "pool's threads sleep between calls and are woken. Hole filling under the usual "
    "(symmetric, centred) structures now labels the false pixels in slabs instead of sweeping "
    "in one thread. Where a row of 14 threads stays far below the processes' throughput, "
    "the calling thread had finished its own slabs and waited for workers that the machine's "
    "other jobs kept off their cores (its CPU time a third of the call's). "
    "Labelling joined the runs across its slab faces one face after another on the calling "
    "thread: a 3-D image's face reaches a whole plane back (256 rows of 256^3 under 6-connectivity), "
    "so with 32 slabs an eighth of the joins ran on one thread while the others waited; the faces "
    "were then joined in rounds as a tree of merges (five rounds for 32 slabs, the last ones on "
    "one or two threads), and are now joined all at once, by a union-find that links a root by "
    "compare and swap below a smaller root, so that every tree's root is still its first run "
    "whatever the threads' order. At a load of 20 to 40 "
    "on the 15 cores the CPU time per call stays within 1.5x of one thread's (the CPU column): what "
    "the rows of 8 and 14 threads lose beside the processes is mostly waiting for cores. "
    "Each round of slabs woke the pool's sleeping threads through a futex, 20 to 30 us a thread "
    "on this VM, and the woken threads then queued asleep on the pool's lock: a 14-thread call "
    "of no work (64 x 256 uint8, 3 x 3) took 0.35 ms against 0.03 ms on one thread, and a "
    "labelling, with its ten rounds of slabs (runs, forest, five face rounds, numbering, "
    "writing), lost over 3 ms of a 5 ms call to it. The pool's threads and a caller waiting "
    "for them now poll for 100 us before they sleep, and take the lock polling (0.11 ms for "
    "that call), which the CPU column counts as work. Hole filling marked the components "
    "that reach out by visiting every run on the calling thread, a third of a 14-thread call; "
    "it now visits the rows and the runs at their ends only, slab by slab on the pool's threads "
    "(on one thread those still cost 2.7 ms of a 19 ms call, two cache misses a run). "
    "A labelling now makes four rounds of slabs (runs, faces, numbering, writing; hole filling "
    "one more, for the runs at the rows' ends): the slabs' forests are joined where they lie, "
    "each slab's entries in its own array and a link across a face tagged as such, so that no "
    "round copies them into one forest first.")


def volumes():
    """Uniform random bytes (seed 10), and the smoothed noise's sign as a
    binary volume of blobs, as bench/ops/make_inputs.py makes them."""
    from scipy import ndimage
    random = np.random.default_rng(10)
    noise = random.integers(0, 256, (256, 256, 256), dtype=np.uint8)
    smooth = ndimage.gaussian_filter(random.standard_normal((256, 256, 256)), 2)
    return noise, smooth > 0


def jobs():
    """(name, function of (threads, output), output array) for each job."""
    from scipy import ndimage as scipy_ndimage
    from zvneighborhood import ndimage
    noise, blobs = volumes()
    zz, yy, xx = np.mgrid[-3:4, -3:4, -3:4]
    ball = xx * xx + yy * yy + zz * zz <= 9
    six = scipy_ndimage.generate_binary_structure(3, 1)
    full = np.ones((3, 3, 3), bool)
    grey = np.empty_like(noise)
    labels = np.empty(noise.shape, np.int32)
    filled = np.empty_like(blobs)
    return [
        ("dilation 3 x 3 x 3", lambda t: ndimage.grey_dilation(noise, size=3, output=grey, threads=t), grey),
        ("dilation ball r = 3", lambda t: ndimage.grey_dilation(noise, footprint=ball, output=grey, threads=t), grey),
        ("median 3 x 3 x 3", lambda t: ndimage.median_filter(noise, size=3, output=grey, threads=t), grey),
        ("label 6-connected", lambda t: ndimage.label(blobs, six, output=labels, threads=t), labels),
        ("label 26-connected", lambda t: ndimage.label(blobs, full, output=labels, threads=t), labels),
        ("binary_fill_holes", lambda t: ndimage.binary_fill_holes(blobs, output=filled, threads=t), filled),
    ]


def one_thread_process(core, barrier, index, calls, results):
    """One of the separate processes: pinned to core, the job at one thread,
    started with the others."""
    os.sched_setaffinity(0, {core})
    name, run, _ = jobs()[index]
    run(1)
    barrier.wait()
    results.put(median_seconds(lambda: run(1), calls))


def process_throughput(cores, index, calls):
    """Calls per second of len(cores) one-thread processes together."""
    context = multiprocessing.get_context("spawn")
    barrier = context.Barrier(len(cores))
    results = context.Queue()
    workers = [context.Process(target=one_thread_process, args=(core, barrier, index, calls, results))
               for core in cores]
    for worker in workers:
        worker.start()
    times = [results.get() for _ in workers]
    for worker in workers:
        worker.join()
    return sum(1 / t for t in times)


def wall_and_cpu(run, calls):
    """The median wall time of calls calls, and the process's CPU time per
    call over them: CPU time that grows with the threads is work they add,
    wall time that does not shrink while it stays flat is waiting."""
    cpu = time.process_time()
    wall = median_seconds(run, calls)
    return wall, (time.process_time() - cpu) / calls


def parse_cores(text):
    cores = []
    for part in text.split(","):
        low, _, high = part.partition("-")
        cores.extend(range(int(low), int(high or low) + 1))
    return cores


def load():
    return ", ".join(f"{value:.2f}" for value in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cores", default="1-14")
    parser.add_argument("--threads", default="1,2,4,8,14")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", type=int, default=9)
    parser.add_argument("--write-section")
    args = parser.parse_args()
    cores = parse_cores(args.cores)
    counts = [int(t) for t in args.threads.split(",")]
    os.sched_setaffinity(0, set(cores))
    load_before = load()
    table = jobs()
    for name, run, output in table:
        run(1)
        reference = output.copy()
        for threads in counts:
            run(threads)
            if not np.array_equal(output, reference):
                sys.exit(f"{name}: {threads} threads give another result")
    times = {(name, threads): [] for name, _, _ in table for threads in counts}
    cpu = {(name, threads): [] for name, _, _ in table for threads in counts}
    for _ in range(args.rounds):
        for name, run, _ in table:
            for threads in counts:
                wall, cpu_per_call = wall_and_cpu(lambda: run(threads), args.calls)
                times[name, threads].append(wall)
                cpu[name, threads].append(cpu_per_call)
    throughput = {}
    for index, (name, _, _) in enumerate(table):
        throughput[name] = [process_throughput(cores[:max(counts)], index, args.calls)
                            for _ in range(max(1, args.rounds // 2))]
    load_after = load()

    lines = [
        f"3-D 256^3 uint8 (the label and hole-filling jobs on the blobs: Gaussian-smoothed noise, "
        f"sigma 2, above 0), every output preallocated; one process pinned to cores {args.cores}; "
        f"load average {load_before} before, {load_after} after; "
        f"{datetime.datetime.now(datetime.timezone.utc).isoformat(timespec='seconds')}. "
        f"Milliseconds per call at one thread, then the speed-up over it (median of {args.rounds} "
        f"rounds, each the median of {args.calls} calls); the last column is the throughput of "
        f"{max(counts)} separate one-thread processes, one per core, over one thread's; "
        f"the CPU column is the process's CPU time per call at {max(counts)} threads over "
        f"one thread's (near 1: the threads add no work, and what they lose is waiting).",
        "",
        "| job | 1 thread | " + " | ".join(f"{t}" for t in counts[1:])
        + f" | {max(counts)} processes | {max(counts)} threads ÷ processes | CPU per call |",
        "|---|---:|" + "---:|" * len(counts[1:]) + "---:|---:|---:|",
    ]
    for name, _, _ in table:
        one = statistics.median(times[name, 1])
        row = [f"{name}", f"{1000 * one:.2f} ms"]
        for threads in counts[1:]:
            row.append(f"{one / statistics.median(times[name, threads]):.2f}x")
        processes = statistics.median(throughput[name]) * one
        widest = one / statistics.median(times[name, max(counts)])
        row.append(f"{processes:.2f}x")
        row.append(f"{widest / processes:.0%}")
        row.append(f"{statistics.median(cpu[name, max(counts)]) / statistics.median(cpu[name, 1]):.2f}x")
        lines.append("| " + " | ".join(row) + " |")
    lines += ["", FINDINGS]
    text = "\n".join(lines) + "\n"
    print(text)
    if args.write_section:
        with open(args.write_section) as f:
            document = f.read()
        section = f"{START}\n\n## Thread scaling\n\n{text}\n{END}"
        if START in document:
            head, rest = document.split(START, 1)
            document = head + section + rest.split(END, 1)[1]
        else:
            document = document.rstrip("\n") + "\n\n" + section + "\n"
        with open(args.write_section, "w") as f:
            f.write(document)


if __name__ == "__main__":
    main()
