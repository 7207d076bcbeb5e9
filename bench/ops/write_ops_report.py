#!/usr/bin/python3
"""Writes the operations sections of docs/benchmarks.md from what
bench/ops/run.sh leaves: Google Benchmark's JSON for ours and OpenCV, the
peer scripts' lines, and the drivers' heap counts. Everything from the
operations marker to the end of the file is replaced; bench/write_report.py
keeps it when it rewrites the rest.
Usage: write_ops_report.py RESULTS OUTPUTS CORES BENCHMARKS_MD"""
import datetime
import glob
import json
import math
import os
import re
import statistics
import subprocess
import sys

MARKER = "<!-- The operations sections below are written by bench/ops/run.sh. -->"
SCALING_MARKER = "<!-- The thread scaling section below is written by bench/ops/thread_scaling.py. -->"
THREADS = 8
PEERS = ["OpenCV", "ITK", "scipy", "skimage"]
# The drivers' names for the peers they time in process.
IN_PROCESS = {"opencv": "OpenCV", "itk": "ITK"}

PLANE = "2-D 1000 x 1200"
VOLUME = "3-D 256^3"
# name: (what, image, neighbors, row length, input bytes per element, output bytes per element)
CASES = {
    "dilation_3x3": ("dilation, 3 x 3", PLANE + " uint8 coins", 9, 1200, 1, 1),
    "dilation_disk3": ("dilation, disk r = 3", PLANE + " uint8 coins", 37, 1200, 1, 1),
    "dilation_3x3x3": ("dilation, 3 x 3 x 3", VOLUME + " uint8 noise", 27, 256, 1, 1),
    "dilation_ball3": ("dilation, ball r = 3", VOLUME + " uint8 noise", 123, 256, 1, 1),
    "sum_3x3": ("sum, 3 x 3", PLANE + " float32 coins", 9, 1200, 4, 4),
    "sum_disk3": ("sum, 7 x 7 disk (r = 3)", PLANE + " float32 coins", 37, 1200, 4, 4),
    "median3x3": ("median, 3 x 3", PLANE + " uint8 coins", 9, 1200, 1, 1),
    "median5x5": ("median, 5 x 5", PLANE + " uint8 coins", 25, 1200, 1, 1),
    "median15x15": ("median, 15 x 15", PLANE + " uint8 coins", 225, 1200, 1, 1),
    "binary_dilation3x3": ("binary dilation, 3 x 3", PLANE + " coins > 100", 9, 1200, 1, 1),
    "binary_dilation_disk3": ("binary dilation, disk r = 3", PLANE + " coins > 100", 37, 1200, 1, 1),
    "binary_fill_holes_cross": ("hole filling, cross", PLANE + " coins > 100", 5, 1200, 1, 1),
    "binary_erosion_until_stable_3x3": ("erosion until stable, 3 x 3", PLANE + " coins > 100",
                                        9, 1200, 1, 1),
    "label2d_8": ("labelling, 8-connected", PLANE + " coins > 100", 9, 1200, 1, 4),
    "label3d_6": ("labelling, 6-connected", VOLUME + " smoothed noise > 0", 7, 256, 1, 4),
    "label3d_26": ("labelling, 26-connected", VOLUME + " smoothed noise > 0", 27, 256, 1, 4),
    "regions2d_8": ("label image, 8-connected", PLANE + " 4-value noise", 9, 1200, 1, 4),
    "reconstruction2d": ("reconstruction by dilation, 8-connected, h-dome 40", PLANE + " uint8 coins",
                         9, 1200, 1, 1),
    "reconstruction3d": ("reconstruction by dilation, 26-connected, h-dome 40",
                         VOLUME + " uint8 smoothed noise", 27, 256, 1, 1),
}
PIXELS = {PLANE: 1000 * 1200, VOLUME: 256 ** 3}
SECTIONS = [
    ("Grey dilation",
     "OpenCV `dilate`, scipy `grey_dilation` and, in 3-D, ITK `GrayscaleDilateImageFilter` (a "
     "`FlatStructuringElement` of the same offsets; its boundary leaves outside neighbors out, which "
     "for these symmetric convex footprints gives the reflect result) and scikit-image `dilation` "
     "(which calls scipy's `grey_dilation` after centring the footprint); reflect boundary (OpenCV "
     "`BORDER_REFLECT`).",
     ["dilation_3x3", "dilation_disk3", "dilation_3x3x3", "dilation_ball3"]),
    ("Weighted sums",
     "OpenCV `filter2D` (float32 kernel of ones) and scipy `correlate` (float64 weights); reflect "
     "boundary. The sums of these small integers are exact in float32, so the outputs are compared "
     "bit for bit.",
     ["sum_3x3", "sum_disk3"]),
    ("Median",
     "OpenCV `medianBlur` and scipy `median_filter`, nearest boundary (medianBlur repeats the edge "
     "pixel). 15 x 15 is not among the targets.",
     ["median3x3", "median5x5", "median15x15"]),
    ("Binary morphology",
     "Not among the targets; OpenCV `dilate` on the 0/1 image, scipy `binary_dilation`, "
     "`binary_fill_holes` and `binary_erosion(iterations=0)`.",
     ["binary_dilation3x3", "binary_dilation_disk3", "binary_fill_holes_cross",
      "binary_erosion_until_stable_3x3"]),
    ("Labelling",
     "OpenCV `connectedComponents` (8-connected, int32 labels), ITK `ConnectedComponentImageFilter` "
     "(3-D, uint32 labels), scipy `label` and scikit-image `measure.label`; labels compared after numbering every output by first occurrence in raster "
     "order. The label image of noise (regions of equal value, background 0) is scikit-image's "
     "only.",
     ["label2d_8", "label3d_6", "label3d_26", "regions2d_8"]),
    ("Reconstruction",
     "scikit-image `morphology.reconstruction` (float64 output, compared as uint8) and, in 3-D, ITK "
     "`ReconstructionByDilationImageFilter` (fully connected); seed = image - 40 "
     "clipped at 0, mask = image. The library's reconstruction runs in one thread only, so its "
     "8-thread column repeats nothing.",
     ["reconstruction2d", "reconstruction3d"]),
]
TARGETS = [
    # (description, cases, peer, kind, bound): kind "faster" needs peer / ours >= bound,
    # "within" needs ours / peer <= bound, "threads" needs 1 thread / 8 threads >= bound.
    ("dilation >= 25x scipy", ["dilation_3x3", "dilation_disk3", "dilation_3x3x3", "dilation_ball3"],
     "scipy", "faster", 25),
    ("dilation within 1.5x OpenCV dilate", ["dilation_3x3", "dilation_disk3"], "OpenCV", "within", 1.5),
    ("weighted sums >= 5x scipy", ["sum_3x3", "sum_disk3"], "scipy", "faster", 5),
    ("weighted sums within 1.5x OpenCV filter2D", ["sum_3x3", "sum_disk3"], "OpenCV", "within", 1.5),
    ("median >= 10x scipy", ["median3x3", "median5x5"], "scipy", "faster", 10),
    ("median within 2x OpenCV medianBlur", ["median3x3", "median5x5"], "OpenCV", "within", 2),
    ("labelling >= 3x scipy", ["label2d_8", "label3d_6", "label3d_26"], "scipy", "faster", 3),
    ("labelling within 1.5x OpenCV connectedComponents", ["label2d_8"], "OpenCV", "within", 1.5),
    ("reconstruction >= 20x scikit-image", ["reconstruction2d", "reconstruction3d"], "skimage",
     "faster", 20),
    # Reconstruction has no threaded form: its row shows none.
    ("8 threads >= 5x 1 thread (3-D)", ["dilation_3x3x3", "dilation_ball3", "label3d_6", "label3d_26",
                                        "reconstruction3d"], None, "threads", 5),
]


def read_benchmarks(results):
    """One round's {(case, row): median ms}, rows 'ours/1', 'ours/8', 'OpenCV' and 'ITK'."""
    medians, single = {}, {}
    for path in glob.glob(os.path.join(results, "*.json")):
        with open(path) as f:
            for entry in json.load(f)["benchmarks"]:
                # One repetition gives no aggregates; its one run stands for the median.
                target = {"median": medians, None: single}.get(entry.get("aggregate_name"))
                if target is None:
                    continue
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
                # case/opencv/real_time, case/itk/real_time,
                # case/ours/threads:N/real_time, or case/ours/real_time for
                # what runs in one thread only.
                parts = entry["run_name"].split("/")
                threads = parts[2].split(":")[1] if parts[2].startswith("threads:") else "1"
                row = IN_PROCESS.get(parts[1], "ours/" + threads)
                target[(parts[0], row)] = entry["real_time"] * scale
    return {**single, **medians}


def read_peers(results, times):
    """Adds one round's Python peers to times; returns their verdicts."""
    identical = {}
    for path in glob.glob(os.path.join(results, "peers_*.tsv")):
        with open(path) as f:
            for line in f:
                case, peer, seconds, verdict = line.rstrip("\n").split("\t")
                peer = {"scipy": "scipy", "skimage": "skimage"}[peer]
                times[(case, peer)] = float(seconds) * 1e3
                identical[(case, peer)] = verdict
    # The drivers time OpenCV and ITK only after their output matched ours.
    for (case, row) in list(times):
        if row in IN_PROCESS.values():
            identical[(case, row)] = "identical"
    return identical


def read_memory(outputs):
    memory = {}
    for path in glob.glob(os.path.join(outputs, "memory_*.tsv")):
        with open(path) as f:
            for line in f:
                case, threads, bytes_ = line.split()
                memory[(case, int(threads))] = int(bytes_)
    return memory


def figure(value):
    if value is None or math.isnan(value):
        return "—"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def section(title, note, cases, times, identical):
    lines = [f"### {title}", "", note, "",
             "| case | image | ours, 1 thread | ours, 8 threads (speed-up) | "
             + " | ".join(f"{peer} (÷ ours)" for peer in PEERS) + " | output |",
             "|---|---|---|---|" + "---|" * len(PEERS) + "---|"]
    for case in cases:
        what, image, *_ = CASES[case]
        one, eight = times.get((case, "ours/1")), times.get((case, f"ours/{THREADS}"))
        cells = [what, image, f"{figure(one)} ms",
                 f"{figure(eight)} ms ({figure(one / eight)}x)" if one and eight else "—"]
        verdicts = []
        for peer in PEERS:
            theirs = times.get((case, peer))
            if theirs is None:
                cells.append("—")
                continue
            cells.append(f"{figure(theirs)} ms ({figure(theirs / one)})")
            verdicts.append(f"{identical.get((case, peer), '?')} to {peer}")
        cells.append(", ".join(verdicts))
        lines.append("| " + " | ".join(cells) + " |")
    return lines + [""]


def ratio_of(times, case, peer, kind):
    one = times.get((case, "ours/1"))
    other = times.get((case, f"ours/{THREADS}" if kind == "threads" else peer))
    if not one or other is None or math.isnan(other):
        return None
    return one / other if kind in ("threads", "within") else other / one


def targets(times, rounds):
    lines = ["### Targets", "",
             "Single thread unless stated; the ratio is the peer's time over ours (\"faster\"), ours over "
             "the peer's (\"within\"), or one thread's over eight threads', from the medians above; the "
             "last column gives the lowest and highest ratio of single rounds.", "",
             "| target | case | ratio | met | rounds |", "|---|---|---|---|---|"]
    for description, cases, peer, kind, bound in TARGETS:
        for case in cases:
            ratio = ratio_of(times, case, peer, kind)
            met = "—" if ratio is None else (
                "met" if (ratio <= bound if kind == "within" else ratio >= bound) else "missed")
            spread = [r for r in (ratio_of(t, case, peer, kind) for t in rounds) if r is not None]
            lines.append(f"| {description} | {CASES[case][0]}, {CASES[case][1].split(' ')[0]} | "
                         f"{figure(ratio)} | {met} | "
                         f"{figure(min(spread)) + ' to ' + figure(max(spread)) if spread else '—'} |")
    return lines + [""]


def memory_section(memory):
    lines = ["### Memory", "",
             "Heap taken during one call beyond what was live before it (the caller's input and output), "
             "counted by a replacement of the global operator new in each driver (peak of live bytes as "
             "malloc_usable_size gives them; thread stacks are not counted). The last column divides the "
             "8-thread figure by 8 x neighbors x one row of the input, the bound's unit for the filters; "
             "labelling's run and equivalence tables and reconstruction's queue are outside that bound.",
             "", "| case | image | neighbors | 1 thread | 8 threads | output | "
             "8 threads ÷ (8 x neighbors x row) |", "|---|---|---|---|---|---|---|"]
    for case, (what, image, neighbors, row, in_bytes, out_bytes) in CASES.items():
        one, eight = memory.get((case, 1)), memory.get((case, THREADS))
        if one is None:
            continue
        pixels = PIXELS[PLANE if image.startswith(PLANE) else VOLUME]
        unit = (eight if eight is not None else one) / (THREADS * neighbors * row * in_bytes)
        lines.append(f"| {what} | {image} | {neighbors} | {kib(one)} | "
                     f"{kib(eight) if eight is not None else '—'} | {kib(pixels * out_bytes)} | "
                     f"{figure(unit)} |")
    return lines + [""]


def kib(bytes_):
    return f"{bytes_ / 1024:.1f} KiB" if bytes_ < 1 << 20 else f"{bytes_ / (1 << 20):.1f} MiB"


def machine(results, cores, rounds):
    load_file = os.path.join(results, "load.txt")
    with open(load_file) as f:
        loads = [re.search(r"load average: (.*)", line).group(1) for line in f]
    # The last round's end.
    finished = datetime.datetime.fromtimestamp(os.path.getmtime(load_file), datetime.timezone.utc)
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), "unknown")
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return (f"Machine: {model}, {os.cpu_count()} cores, shared with other jobs (load average "
            f"{loads[0]} before the run, {loads[-1]} after it); every process pinned with "
            f"`taskset -c {cores}`; {finished.isoformat(timespec='seconds')}. "
            f"Build: CMake Release (-O3, Highway picks the vector width at run time), {compiler}. "
            "Peers from Debian: OpenCV 4.6 (in the drivers' process, `cv::setNumThreads(1)`), ITK 5.2.1 "
            "(in its driver's process, one work unit, each call a new output image), scipy 1.10.1 "
            "and scikit-image 0.19.3 (their own process). Times, in milliseconds per call, are the median "
            f"over {rounds} rounds, each round timing every row in turn and taking the median of its "
            "repetitions (Google Benchmark's for ours, OpenCV and ITK; as many calls for the Python peers); in parentheses a peer's time over ours at one thread, so above 1 ours "
            "is faster. Before anything is timed, every output of ours is compared with each peer's, "
            "and with ours at 2 and 8 threads; a difference stops the run.")


def main():
    results, outputs, cores, markdown = sys.argv[1:5]
    rounds, identical = [], {}
    for directory in sorted(glob.glob(os.path.join(results, "round*"))):
        times = read_benchmarks(directory)
        identical.update(read_peers(directory, times))
        rounds.append(times)
    keys = {key for times in rounds for key in times}
    times = {key: statistics.median(t[key] for t in rounds if key in t) for key in keys}
    lines = [MARKER, "", "## Operations", "", machine(results, cores, len(rounds)), ""]
    for title, note, cases in SECTIONS:
        lines += section(title, note, cases, times, identical)
    lines += targets(times, rounds)
    lines += memory_section(read_memory(outputs))
    existing = open(markdown).read() if os.path.exists(markdown) else ""
    kept = existing.split(MARKER)[0].rstrip("\n")
    # thread_scaling.py's section, which follows these, stays as it was.
    scaling = existing.find(SCALING_MARKER)
    if scaling >= 0:
        lines += ["", existing[scaling:].rstrip("\n")]
    with open(markdown, "w") as f:
        f.write((kept + "\n\n" if kept else "") + "\n".join(lines))


main()
