"""Sixteen Python threads calling every drop-in at once, on shared
read-only inputs, each call itself on one or two threads of the operations,
get the results of calls made one at a time."""

import inspect
import threading
import warnings

import numpy as np

from hostile_cases import FUNCTIONS, ordinary_call

PYTHON_THREADS = 16
ROUNDS = 3


def read_only(array):
    array.flags.writeable = False
    return array


def test_concurrent_calls_give_the_results_of_calls_one_at_a_time():
    image = read_only(np.random.default_rng(5).integers(0, 50, (37, 41)).astype(np.float64))
    calls = {name: read_only_call(ordinary_call(row, image)) for name, row in FUNCTIONS.items()}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        expected = {name: FUNCTIONS[name].comparable(FUNCTIONS[name].ours(**call))
                    for name, call in calls.items()}
        names = sorted(calls)
        start = threading.Barrier(PYTHON_THREADS)
        faults = []

        def work(index):
            extra = {"threads": 1 + index % 2}
            start.wait()
            for turn in range(ROUNDS * len(names)):
                name = names[(index + turn) % len(names)]
                row = FUNCTIONS[name]
                ours = row.ours
                takes_threads = "threads" in inspect.signature(ours).parameters
                try:
                    result = ours(**calls[name], **(extra if takes_threads else {}))
                except Exception as error:  # noqa: BLE001 - reported with the others
                    faults.append(f"{name} in Python thread {index}: {error!r}")
                    continue
                if not same(row.comparable(result), expected[name]):
                    faults.append(f"{name} in Python thread {index}: another result")

        workers = [threading.Thread(target=work, args=(index,)) for index in range(PYTHON_THREADS)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
    assert not faults, "\n".join(faults)


def read_only_call(call):
    """call with read-only copies of its arrays, which the threads share."""
    return {key: read_only(value.copy()) if isinstance(value, np.ndarray) else value
            for key, value in call.items()}


def same(first, second):
    if isinstance(first, dict):
        return list(first) == list(second) and all(same(first[key], second[key]) for key in first)
    if isinstance(first, (tuple, list)) or getattr(first, "dtype", None) == object:
        return len(first) == len(second) and all(same(a, b) for a, b in zip(first, second))
    return np.array_equal(first, second)
