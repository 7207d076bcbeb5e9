"""Runs the hostile cases of every drop-in function against its peer, from
the case numbered START on, and prints a JSON line as it starts each side
of each case and one with the verdict, so that a crash still names its
case. Usage: hostile_runner.py START"""

import inspect
import json
import sys
import warnings

import numpy as np

from zvneighborhood import _core
from hostile_cases import FUNCTIONS, THREAD_ERRORS, all_calls
from hostile_departures import NEITHER_FINISHES, PEER_CRASHES


def report(**fields):
    print(json.dumps(fields), flush=True)


def outcome(function, call, **extra):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return function(**call, **extra), None
    except Exception as error:  # noqa: BLE001 - every exception is an answer here
        return None, error


def builtin_class(error):
    """The exception class that a caller catches: numpy's UFuncTypeError is a TypeError."""
    return next(cls for cls in type(error).__mro__ if cls.__module__ == "builtins")


def describe(error):
    return f"{type(error).__name__}: {error}"


def equal(first, second):
    return np.array_equal(first, second, equal_nan=first.dtype.kind in "fc")


def differences(expected, actual, rounded):
    if isinstance(expected, tuple):
        if not isinstance(actual, tuple) or len(actual) != len(expected):
            return f"returned {actual!r} where the peer returns {expected!r}"
        found = [differences(e, a, rounded) for e, a in zip(expected, actual)]
        return next((problem for problem in found if problem), None)
    if isinstance(expected, dict):
        # value_indices' dict of index tuples: the same keys, each compared.
        if not isinstance(actual, dict) or sorted(actual) != sorted(expected):
            return f"returned keys {sorted(actual) if isinstance(actual, dict) else actual!r} " \
                   f"where the peer returns {sorted(expected)!r}"
        found = [differences(expected[key], actual[key], rounded) for key in expected]
        return next((problem for problem in found if problem), None)
    if isinstance(expected, np.ndarray) and expected.dtype == object:
        # An array of arrays (or None), as histogram gives: each compared.
        if not isinstance(actual, np.ndarray) or actual.shape != expected.shape:
            return f"returned {actual!r} where the peer returns {expected!r}"
        found = [differences(e, a, rounded) for e, a in zip(expected.flat, actual.flat)]
        return next((problem for problem in found if problem), None)
    if not isinstance(expected, np.ndarray):
        return None if actual == expected else f"returned {actual!r}, the peer {expected!r}"
    if not isinstance(actual, np.ndarray):
        return f"returned {type(actual).__name__}, not an array"
    if actual.dtype != expected.dtype or actual.shape != expected.shape:
        return (f"{actual.dtype} {actual.shape} where the peer gives "
                f"{expected.dtype} {expected.shape}")
    if rounded and expected.dtype.kind in "fc":
        scale = float(np.nanmax(np.abs(expected), initial=1.0)) if expected.size else 1.0
        same = np.allclose(actual, expected, rtol=1e-12, atol=1e-12 * scale, equal_nan=True)
    else:
        same = equal(actual, expected)
    return None if same else f"values differ:\n{actual!r}\nwhere the peer gives\n{expected!r}"


def verdict(index, name, case, build, threads):
    row = FUNCTIONS[name]
    takes_threads = "threads" in inspect.signature(row.ours).parameters
    if threads != 1 and not takes_threads or (name, case) in NEITHER_FINISHES:
        return None
    extra = {"threads": threads} if takes_threads else {}
    expected_error = THREAD_ERRORS.get(threads)
    if expected_error is None and (name, case) not in PEER_CRASHES and row.peer:
        report(at=index, function=name, case=case, side="peer")
        peer_call = build()
        expected, peer_error = outcome(row.peer, peer_call)
    report(at=index, function=name, case=case, side="ours")
    call = build()
    image = call[row.image]
    before = image.copy() if isinstance(image, np.ndarray) and image.size < 10**6 \
        and not np.may_share_memory(image, call.get("output")) else None
    live = _core._host_blocks()[0]
    actual, error = outcome(row.ours, call, **extra)
    if before is not None and not equal(before, image):
        return "wrote to its input"
    if _core._host_blocks()[0] != live:
        return f"left {_core._host_blocks()[0] - live} of the core's blocks live"
    if expected_error is not None:
        if isinstance(error, expected_error):
            return None
        return f"threads={threads!r} gave {describe(error) if error else 'a result'}"
    if (name, case) in PEER_CRASHES or not row.peer:
        return None
    if peer_error is not None:
        if error is None:
            return f"returned a result where the peer raised {describe(peer_error)}"
        if isinstance(error, builtin_class(peer_error)):
            return None
        return f"raised {describe(error)} where the peer raised {describe(peer_error)}"
    if error is not None:
        return f"raised {describe(error)} where the peer returns a result"
    problem = differences(row.comparable(expected), row.comparable(actual), row.rounded)
    if problem is None and isinstance(peer_call.get("output"), np.ndarray):
        problem = differences(peer_call["output"], call["output"], row.rounded)
        if problem:
            problem = "the output argument: " + problem
    return problem


def main(start):
    for index, (name, case, build, threads) in enumerate(all_calls()):
        if index >= start:
            found = verdict(index, name, case, build, threads)
            report(at=index, function=name, case=case, verdict=found)


if __name__ == "__main__":
    main(int(sys.argv[1]))
