"""What bench/run.sh measured: Google Benchmark's and scipy's timings with
their output checks, and callgrind's instruction counts."""
import json
import os
import re
import subprocess

MAIN_CASES = ["C1", "C2", "C3", "C4"]
SCIPY = "scipy.ndimage.correlate"
NAME = re.compile(r"^(C\d|full/N=\d+|disk/r=\d+)/(.+?)/min_time")


class Measurements:
    """Median ns per pixel and output checks, by case and row, in row order."""

    def __init__(self, results):
        with open(os.path.join(results, "benchmark.json")) as f:
            benchmark = json.load(f)
        self.context = benchmark["context"]
        self.ns = {}  # (case, row) -> median ns per pixel
        self.check = {}  # (case, row) -> (identical, max relative difference, tolerance)
        self.failed = {}  # (case, row) -> error message
        order = {}  # row -> its place in the tables, from the program
        self.descriptions = {}  # case -> neighbor count
        self.interior = {}  # case -> share of pixels with the whole neighborhood inside
        for entry in benchmark["benchmarks"]:
            match = NAME.match(entry["run_name"] if "run_name" in entry else entry["name"])
            if not match:
                continue
            key = match.groups()
            order.setdefault(key[1], entry.get("row_order", 0))
            if entry.get("error_occurred"):
                self.failed[key] = entry.get("error_message", "failed")
            elif entry.get("aggregate_name") == "median":
                scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
                self.ns[key] = entry["real_time"] * scale / entry["pixels"]
                self.check[key] = (entry["identical"] == 1.0, entry["max_rel_diff"], entry["tolerance"])
                self.descriptions[key[0]] = int(entry["neighbors"])
                self.interior[key[0]] = entry["interior"]
        self.rows = sorted(order, key=order.get)
        with open(os.path.join(results, "scipy.json")) as f:
            scipy = json.load(f)
        self.scipy_version = scipy["scipy"]
        for entry in scipy["rows"]:
            case = entry["name"].split("/")[0]
            key = (case, SCIPY)
            if entry["within_tolerance"]:
                self.ns[key] = entry["ns_per_pixel"]
            else:
                self.failed[key] = "output differs from the naive row"
            self.check[key] = (entry["identical"], entry["max_rel_diff"], scipy["tolerance"])
        if scipy["rows"]:
            self.rows.append(SCIPY)

    def ratio(self, case, row, to="bound"):
        if (case, row) in self.ns and (case, to) in self.ns:
            return self.ns[(case, row)] / self.ns[(case, to)]
        return None

    def has(self, row):
        return any((case, row) in self.ns for case in MAIN_CASES)


def short_function_name(name):
    """'void ns::Class<T>::method(args) const' -> 'Class::method'."""
    if re.match(r"^0x[0-9a-f]+$", name):
        return "(no symbol)"
    name = re.sub(r"^[^ ]*?\.[A-Za-z]+:(?!:)", "", name).replace("(anonymous namespace)::", "")
    depth, plain = 0, ""
    for character in name:
        if character == "(" and depth == 0:
            break
        depth += character == "<"
        if depth == 0:
            plain += character
        depth -= character == ">"
    return "::".join(plain.split(" ")[-1].split("::")[-2:])


def hottest_functions(callgrind_out, total):
    """The functions holding at least 5% of the counted instructions, by own cost."""
    try:
        text = subprocess.run(["callgrind_annotate", callgrind_out], capture_output=True, text=True).stdout
    except OSError:
        return []
    functions = []
    for line in text.split("file:function", 1)[-1].splitlines():
        match = re.match(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*?)(?: \[.*\])?$", line)
        if match and int(match.group(1).replace(",", "")) >= 0.05 * total:
            functions.append((short_function_name(match.group(2).removeprefix("???:")), int(match.group(1).replace(",", "")) / total))
    return functions[:4]


def instructions_per_pixel(results):
    """callgrind's count inside zvbench_profiled_runs, per pixel and call, and
    the functions that spend it."""
    directory = os.path.join(results, "callgrind")
    counts = {}
    with open(os.path.join(directory, "rows.tsv")) as f:
        for line in f:
            number, name = line.rstrip("\n").split("\t")
            callgrind_out = os.path.join(directory, f"callgrind.{number}")
            try:
                with open(callgrind_out) as out:
                    total = next(int(l.split()[1]) for l in out if l.startswith("totals:"))
                with open(os.path.join(directory, f"run.{number}.log")) as log:
                    pixels, repetitions = re.search(r"pixels (\d+) repetitions (\d+)", log.read()).groups()
            except (OSError, StopIteration, AttributeError):
                continue
            counts[name.split("/", 1)[1]] = (total / (int(pixels) * int(repetitions)),
                                             hottest_functions(callgrind_out, total))
    return counts
