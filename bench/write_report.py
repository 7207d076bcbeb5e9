#!/usr/bin/python3
"""Writes docs/benchmarks.md and docs/benchmarks.png from what bench/run.sh
measured. Usage: write_report.py RESULTS_DIR DOCS_DIR"""
import os
import platform
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from benchmark_results import MAIN_CASES, SCIPY, Measurements, instructions_per_pixel  # noqa: E402

LIBRARY_ROWS = ["walker", "processor nextPixel", "forEachPixel", "forEachRun"]
# The library rows built again with the caller's flags below carry them as a suffix.
CALLER_FLAGS = "-O3 -march=native"
ITK_ROWS = ["ITK ConstShapedNeighborhoodIterator", "ITK ShapedImageNeighborhoodRange"]
OPENCV = "OpenCV filter2D"


OPERATIONS_MARKER = "<!-- The operations sections below are written by bench/ops/run.sh. -->"


def fmt(value, digits=2):
    if value is None:
        return "—"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.{digits}f}"


def cell(m, case, row):
    if (case, row) in m.failed:
        return "output differs"
    if (case, row) not in m.ns:
        return "—"
    ratio = m.ratio(case, row)
    return f"{fmt(m.ns[(case, row)])} ({fmt(ratio)}x)" if ratio is not None else fmt(m.ns[(case, row)])


def check_text(m, row):
    checks = [m.check[(case, row)] for case in MAIN_CASES if (case, row) in m.check]
    if not checks:
        return "—"
    if all(identical for identical, _, _ in checks):
        return "bit-identical"
    largest = max(difference for _, difference, _ in checks)
    return f"rel. diff ≤ {largest:.1e} (tolerance {checks[0][2]:.0e})"


def peer_ratios(m):
    """Per peer, per library row: the peer's ns per pixel over the row's, so
    that above 1 the library row is faster."""
    lines = [
        "| peer / library row | " + " | ".join(MAIN_CASES) + " |",
        "|---|" + "---|" * len(MAIN_CASES),
    ]
    fastest_itk = {}
    for case in MAIN_CASES:
        itk = [m.ns[(case, r)] for r in ITK_ROWS if (case, r) in m.ns]
        if itk:
            fastest_itk[case] = min(itk)
    peers = [("fastest ITK row", fastest_itk), (OPENCV, {c: m.ns.get((c, OPENCV)) for c in MAIN_CASES}),
             (SCIPY, {c: m.ns.get((c, SCIPY)) for c in MAIN_CASES})]
    for peer, times in peers:
        for row in LIBRARY_ROWS:
            values = [fmt(times[c] / m.ns[(c, row)]) if times.get(c) and (c, row) in m.ns else "—"
                      for c in MAIN_CASES]
            lines.append(f"| {peer} / `{row}` | " + " | ".join(values) + " |")
    lines.append("")
    lines.append("— the row or its peer did not run.")
    return lines


def comparisons(m, instructions):
    lines = peer_ratios(m) + [""]
    lines += peer_notes(m)
    lines += list_notes(m, instructions)
    lines += run_notes(m, instructions)
    return lines


def list_notes(m, instructions):
    """Why the rows that hand out a per-pixel list stay above bound, from this
    run's instruction counts on C1."""
    slower = [row for row in ["forEachPixel", "processor nextPixel", "walker"]
              if any((m.ratio(c, row) or 0) > 1 for c in MAIN_CASES)]
    rows = [row for row in slower + ["bound"] if row in instructions]
    if not slower or "bound" not in rows or len(rows) < 2:
        return []
    counts = ", ".join(f"`{row}` {instructions[row][0]:.0f}" for row in rows if row != "bound")
    return [f"- Slower than bound: {', '.join(f'`{row}`' for row in slower)}. A per-pixel list costs instructions that bound "
            f"does not spend: on C1, {counts} instructions per pixel against bound's {instructions['bound'][0]:.0f} "
            "(table below). The caller's loop that reads a list costs about what bound's whole sum costs (a load "
            "of the index in place of the offset); on top of it `forEachPixel` and `nextPixel` move every entry "
            "of the list on by one at every pixel, in two-entry vector additions (the widest of the portable "
            "x86-64 build) with their loop control"
            + (", and the walker answers one query per neighbor" if "walker" in slower else "")
            + ". That cost is a share of bound's per-neighbor sum, so it weighs most with few neighbors: the "
            "gaps to bound are largest on the 3 x 3 cases."]


def run_notes(m, instructions):
    """Where forEachRun's instructions go when it is slower than OpenCV, from this run's counts on C1."""
    slower = [c for c in MAIN_CASES if (m.ratio(c, "forEachRun", OPENCV) or 0) > 1]
    if not slower or "forEachRun" not in instructions or OPENCV not in instructions:
        return []
    count, functions = instructions["forEachRun"]
    caller = sum(share for name, share in functions if name.startswith("zvbench::"))
    times = ", ".join(f"{fmt(m.ratio(c, 'forEachRun', OPENCV))}x on {c}" for c in slower)
    return [f"- `forEachRun` takes longer than OpenCV's filter2D ({times}). On C1 it counts {count:.1f} "
            f"instructions per pixel to OpenCV's {instructions[OPENCV][0]:.1f}; {caller * 100:.0f}% of them are the "
            "caller's offset-at-a-time sum (128-bit vectors of the portable build, blocks of 16 pixels whose sums "
            "stay in registers), most of the rest the library's rebuilds where runs start (table below)."]


def caller_flags(m):
    """Each library row at -O2 and at CALLER_FLAGS, side by side."""
    rows = [row for row in LIBRARY_ROWS if m.has(row) and m.has(f"{row} {CALLER_FLAGS}")]
    if not rows:
        return []
    lines = [f"## Under the caller's flags: -O2 and {CALLER_FLAGS}", "",
             "The library rows' own code, which holds the library's inline paths (the walker's query and step, "
             "the processor's `nextPixel`, the traversals' templates), compiled twice as two callers would "
             f"compile it: at -O2 (the rows without suffix above) and at {CALLER_FLAGS} for this machine (the rows "
             "with the suffix); the library itself is built as above. ns per pixel at -O2 → at "
             f"{CALLER_FLAGS}, and in parentheses the second over the first. valgrind decodes no AVX-512, so the "
             "instruction counts below cover the -O2 rows only.", "",
             "| row | " + " | ".join(MAIN_CASES) + " |", "|---|" + "---|" * len(MAIN_CASES)]
    for row in rows:
        cells = []
        for case in MAIN_CASES:
            native = f"{row} {CALLER_FLAGS}"
            if (case, row) in m.ns and (case, native) in m.ns:
                cells.append(f"{fmt(m.ns[(case, row)])} → {fmt(m.ns[(case, native)])} "
                             f"({fmt(m.ratio(case, native, row))}x)")
            else:
                cells.append("—")
        lines.append(f"| {row} | " + " | ".join(cells) + " |")
    return lines + ["", "At these flags g++ 12 compiles the rows' loop over a list (`processor nextPixel`, "
                    "`forEachPixel`) into AVX-512 gathers (`vgatherqps`, 4 or 8 entries each), whose lanes it "
                    "then extracts and adds one at a time in neighbor order; at -O2 the same loop loads each "
                    "neighbor on its own. The list the gathers read was stored by the shift to the next pixel "
                    "just before, in 64-byte blocks from the list's 64-byte aligned start, so that each of their "
                    "index loads lies inside one store. The walker's rows have no list and stay scalar at both "
                    "flags.", ""]


def span(values):
    values = [v for v in values if v is not None]
    return (min(values), max(values)) if values else None


def peer_notes(m):
    """Where the peers stand against bound and the library rows, from this run."""
    notes = []
    itk = span([min(r for r in (m.ratio(c, row) for row in ITK_ROWS) if r is not None)
                for c in MAIN_CASES if any(m.ratio(c, row) is not None for row in ITK_ROWS)])
    lists = span([m.ratio(c, row) for c in MAIN_CASES for row in LIBRARY_ROWS if row != "forEachRun"])
    runs = span([m.ratio(c, "forEachRun") for c in MAIN_CASES])
    if itk and lists and runs:
        notes.append(f"- ITK's fastest row runs at {fmt(itk[0])} to {fmt(itk[1])} x bound; the library rows that hand "
                     f"out a per-pixel list run at {fmt(lists[0])} to {fmt(lists[1])} x bound, and `forEachRun`, "
                     f"which hands out offsets once per run, at {fmt(runs[0])} to {fmt(runs[1])} x bound.")
    scipy = span([m.ratio(c, SCIPY) for c in MAIN_CASES])
    pixels = span([m.ratio(c, "forEachPixel") for c in MAIN_CASES])
    if scipy and pixels:
        notes.append(f"- scipy.ndimage.correlate runs at {fmt(scipy[0])} to {fmt(scipy[1])} x bound, `forEachPixel` "
                     f"at {fmt(pixels[0])} to {fmt(pixels[1])} x bound.")
    opencv = span([m.ratio(c, OPENCV) for c in MAIN_CASES])
    if opencv:
        notes.append(f"- OpenCV's filter2D runs at {fmt(opencv[0])} to {fmt(opencv[1])} x bound (its vector paths "
                     "are chosen at run time for the machine).")
    return notes


def linear_fit(points):
    """Least squares ns per pixel = a + b * neighbors; returns a, b and R^2."""
    n = len(points)
    if n < 3:
        return None
    sx = sum(x for x, _ in points)
    sy = sum(y for _, y in points)
    sxx = sum(x * x for x, _ in points)
    sxy = sum(x * y for x, y in points)
    b = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    a = (sy - b * sx) / n
    mean = sy / n
    total = sum((y - mean) ** 2 for _, y in points)
    residual = sum((y - a - b * x) ** 2 for x, y in points)
    return a, b, 1 - residual / total if total else 1.0


def scaling(m):
    series = {"full": [f"full/N={n}" for n in range(1, 6)], "disk": [f"disk/r={r}" for r in range(1, 11)]}
    rows = [r for r in ["bound"] + LIBRARY_ROWS if any((c, r) in m.ns for s in series.values() for c in s)]
    lines = []
    for label, cases in series.items():
        title = "Full 3^N neighborhoods (about 2^18 pixels each)" if label == "full" else "Disks of radius r on 512 x 512"
        lines += [f"### {title}", "", "| case | neighbors | interior | " + " | ".join(rows) + " |", "|---|---|---|" + "---|" * len(rows)]
        for case in cases:
            if case not in m.descriptions:
                continue
            lines.append(f"| {case} | {m.descriptions[case]} | {m.interior[case] * 100:.0f}% | "
                         + " | ".join(cell(m, case, r) for r in rows) + " |")
        lines += ["", "Least-squares line, ns per pixel = a + b x neighbors:", "", "| row | a (ns) | b (ns per neighbor) | R² |", "|---|---|---|---|"]
        for row in rows:
            fit = linear_fit([(m.descriptions[c], m.ns[(c, row)]) for c in cases if (c, row) in m.ns])
            if fit:
                lines.append(f"| {row} | {fit[0]:.2f} | {fit[1]:.3f} | {fit[2]:.4f} |")
        lines.append("")
    shares = [m.interior[c] for c in series["full"] if c in m.interior]
    if shares:
        lines += [f"The 3^N series changes the dimension count with the neighbor count: every in-bounds test "
                  f"compares N subscripts, and the share of interior pixels falls from {shares[0] * 100:.0f}% to "
                  f"{shares[-1] * 100:.0f}%, so its cost per neighbor rises with N. The disks keep one dimension "
                  "count, so they show the cost per neighbor itself.", ""]
    return lines, series, rows


def slabs(m):
    slab_rows = sorted((r for r in m.rows if r.startswith("nextPixel slabs T=")), key=lambda r: int(r.split("=")[1]))
    if not slab_rows or not m.has("processor nextPixel"):
        return []
    lines = ["| threads | " + " | ".join(MAIN_CASES) + " |", "|---|" + "---|" * len(MAIN_CASES)]
    for row in ["processor nextPixel"] + slab_rows:
        threads = "1" if row == "processor nextPixel" else row.split("=")[1]
        values = []
        for case in MAIN_CASES:
            speedup = m.ratio(case, "processor nextPixel", row)
            values.append("—" if speedup is None else f"{fmt(m.ns[(case, row)])} ({fmt(speedup)}x)")
        lines.append(f"| {threads} | " + " | ".join(values) + " |")
    lines.append("")
    lines.append("ns per pixel, and in parentheses the speed-up over one thread stepping the whole image. "
                 "Each call starts its threads afresh, as a caller's function would.")
    return lines


def plot(m, series, scaling_rows, path):
    figure, (bars, lines) = plt.subplots(1, 2, figsize=(14, 5.5))
    rows = [r for r in m.rows if r != "naive" and m.has(r)]
    width = 0.8 / len(MAIN_CASES)
    for i, case in enumerate(MAIN_CASES):
        positions = [j + (i - (len(MAIN_CASES) - 1) / 2) * width for j in range(len(rows))]
        values = [m.ratio(case, r) or 0 for r in rows]
        bars.barh(positions, values, height=width, label=case)
    bars.set_yticks(range(len(rows)))
    bars.set_yticklabels(rows, fontsize=8)
    bars.invert_yaxis()
    bars.set_xscale("log")
    bars.axvline(1.0, color="black", linewidth=0.8)
    bars.set_xlabel("time per pixel / bound (log scale, lower is faster)")
    bars.set_title("C1 to C4: ratio to the hand-written bound")
    bars.legend(fontsize=8)
    markers = {"full": "o", "disk": "s"}
    for index, row in enumerate(scaling_rows):
        colour = f"C{index}"
        for label, cases in series.items():
            points = [(m.descriptions[c], m.ns[(c, row)]) for c in cases if (c, row) in m.ns]
            if points:
                lines.plot(*zip(*points), marker=markers[label], color=colour, linestyle="-" if label == "disk" else ":",
                           label=f"{row} ({label})")
    lines.set_xlabel("neighbors")
    lines.set_ylabel("ns per pixel")
    lines.set_title("Cost against neighbor count (dotted: 3^N, solid: disks)")
    lines.legend(fontsize=7, ncol=2)
    figure.tight_layout()
    figure.savefig(path, dpi=90)


def compiler_text(results):
    compiler = "c++"
    try:
        with open(os.path.join(os.path.dirname(results.rstrip("/")), "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    compiler = line.split("=", 1)[1].strip()
    except OSError:
        pass
    try:
        return subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return compiler


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            return next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        return platform.processor() or "unknown CPU"


def kept_section(path, heading):
    """The lines of the section under heading in the report at path, up to
    the next section or the operations marker: python/bench/bench_dask.py
    (or another script under python/bench) writes it, and a rewrite of the
    report keeps it."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        lines = f.read().split("\n")
    if heading not in lines:
        return []
    start = lines.index(heading)
    end = next((i for i in range(start + 1, len(lines))
                if lines[i].startswith("## ") or lines[i] == OPERATIONS_MARKER), len(lines))
    return lines[start:end]


def main():
    results, docs = sys.argv[1], sys.argv[2]
    m = Measurements(results)
    instructions = instructions_per_pixel(results)
    context = m.context
    caches = ", ".join(f"L{c['level']}{'d' if c['type'] == 'Data' else 'i' if c['type'] == 'Instruction' else ''} "
                       f"{c['size'] // 1024} KiB" for c in context.get("caches", []))
    out = [
        "# Benchmarks",
        "",
        "Written by `bench/run.sh` (do not edit by hand). The job: `out[p]` = the sum of `in[q]` over the in-bounds "
        "neighbors q of every pixel p, float32, dimension 0 fastest, each pixel's neighbors added in neighbor order. "
        "C1 is 2-D 512 x 512 with 3 x 3; C2 3-D 128^3 with 3 x 3 x 3; C3 2-D 2048 x 2048 with 3 x 3; C4 2-D 512 x 512 "
        "with a 7 x 7 disk (the 37 offsets with dx² + dy² ≤ 12, that is within 3.5 of the centre).",
        "",
        f"Machine: {cpu_model()}, {context.get('num_cpus')} cores (`hardware_concurrency` "
        f"{context.get('hardware_concurrency', '?')}), {context.get('mhz_per_cpu')} MHz, {caches}; "
        f"load average {', '.join(f'{x:.2f}' for x in context.get('load_avg', []))} at the start; {context.get('date')}.",
        f"Build: CMake Release (-O3, no -march), {compiler_text(results)}; the library rows' own code at -O2, and "
        f"again at {CALLER_FLAGS} (see below). Google Benchmark (Debian's build, which reports "
        f"itself as '{context.get('library_build_type')}'; that concerns only its own bookkeeping). "
        f"Peers: ITK, OpenCV and scipy {m.scipy_version} from Debian; scipy runs in its own process on the same arrays, right after the others (median of at least 7 calls and 0.7 s per case, the cases taking turns), so its ratio to bound spans two runs.",
        "",
        "## C1 to C4",
        "",
        "ns per pixel, median of 7 repetitions of at least 0.1 s each, the repetitions of all rows interleaved in "
        "random order so that a change in the machine's load falls on every row alike; in parentheses the ratio to "
        "the bound row of the same run. All rows but the slab rows run on one thread.",
        "",
        "| row | " + " | ".join(MAIN_CASES) + " | output against naive |",
        "|---|" + "---|" * (len(MAIN_CASES) + 1),
    ]
    for row in m.rows:
        if all((c, row) not in m.ns and (c, row) not in m.failed for c in MAIN_CASES):
            continue
        out.append(f"| {row} | " + " | ".join(cell(m, c, row) for c in MAIN_CASES) + f" | {check_text(m, row)} |")
    out += [
        "",
        "Every row's output is compared with the naive row's before it is timed; a row that differs is not timed "
        "and shows 'output differs'. The library rows, bound and the ITK rows add in neighbor order and must be "
        "bit-identical. OpenCV's filter2D multiplies by a kernel of ones and scipy accumulates in double precision "
        "before rounding to float32, so those two are held to a relative tolerance instead (the column shows what "
        "was observed). OpenCV's filter2D is two-dimensional only, so it has no C2 figure. The ITK rows use "
        "`ImageBoundaryFacesCalculator`: the interior face without boundary handling (for the range, "
        "`BufferedImageNeighborhoodPixelAccessPolicy`), the border faces with a constant zero boundary.",
        "",
    ]
    slab_lines = slabs(m)
    if slab_lines:
        out += ["## Slab parallelism", "", "T threads each own a `NeighborhoodProcessor`, place it with `setPixel` "
                "on the first pixel of a contiguous slab and step it with `nextPixel`.", ""] + slab_lines + [""]
    out += ["## Against the peers", "", "From the table above: a peer's ns per pixel over a library row's, so "
            "above 1 the library row is faster."] + [""] + comparisons(m, instructions) + [""]
    out += caller_flags(m)
    if instructions:
        out += ["## Instructions per pixel (callgrind, C1)", "",
                "Counted by `valgrind --tool=callgrind` inside the row's calls only (two calls after one uncounted "
                "warm-up); unlike time, this does not move with the machine's load.", "",
                "| row | instructions per pixel | ratio to bound | where (own cost, functions above 5%) |",
                "|---|---|---|---|"]
        for row in m.rows:
            if row in instructions:
                count, functions = instructions[row]
                ratio = count / instructions["bound"][0] if "bound" in instructions else None
                where = ", ".join(f"`{name}` {share * 100:.0f}%" for name, share in functions)
                out.append(f"| {row} | {count:.1f} | {fmt(ratio)} | {where} |")
        out.append("")
    scaling_lines, series, scaling_rows = scaling(m)
    out += ["## Cost against neighbor count", "",
            "ns per pixel (ratio to bound), median of 3 repetitions of at least 0.03 s. Cost should grow linearly "
            "with the neighbor count: the least-squares lines below say how closely it does.", ""] + scaling_lines
    out += ["![ratio to bound and cost against neighbor count](benchmarks.png)", ""]
    path = os.path.join(docs, "benchmarks.md")
    out += kept_section(path, "## Chunked execution on dask")
    out += kept_section(path, "## The cost of a Python call")
    out += kept_section(path, "## Separable filters")
    # The operations sections, from bench/ops/run.sh, follow their marker.
    operations = ""
    if os.path.exists(path):
        with open(path) as f:
            previous = f.read()
        if OPERATIONS_MARKER in previous:
            operations = "\n" + OPERATIONS_MARKER + previous.split(OPERATIONS_MARKER, 1)[1]
    with open(path, "w") as f:
        f.write("\n".join(out) + operations)
    plot(m, series, scaling_rows, os.path.join(docs, "benchmarks.png"))


if __name__ == "__main__":
    main()
