"""Every drop-in function under the hostile calls of hostile_cases, in a
fresh interpreter (hostile_runner.py) that a crash ends without ending the
run: the crash fails its function's test, naming its case, and the cases
after it run in the next interpreter. Each case must give the peer's result
or raise an exception of the peer's type."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

from hostile_cases import FUNCTIONS
from hostile_departures import DEPARTURES

RUNNER = pathlib.Path(__file__).with_name("hostile_runner.py")


def run_from(start):
    """The JSON lines of the runner from case start on, and how it ended."""
    try:
        finished = subprocess.run([sys.executable, str(RUNNER), str(start)],
                                  capture_output=True, text=True, timeout=300,
                                  env=dict(os.environ), cwd=RUNNER.parent)
        output, errors, status = finished.stdout, finished.stderr, finished.returncode
    except subprocess.TimeoutExpired as timeout:
        output, errors, status = timeout.stdout or b"", timeout.stderr or b"", "timeout"
        output, errors = output.decode(), errors.decode()
    return [json.loads(line) for line in output.splitlines()], errors, status


@pytest.fixture(scope="module")
def faults():
    """function -> the faults of its cases, crashes included."""
    found = {name: [] for name in FUNCTIONS}
    start = 0
    while True:
        lines, errors, status = run_from(start)
        for line in lines:
            if line.get("verdict") and (line["function"], line["case"]) not in DEPARTURES:
                found[line["function"]].append(f"{line['case']}: {line['verdict']}")
        if status == 0:
            return found
        if not lines:
            pytest.fail(f"the runner ended ({status}) before its first case:\n{errors[-3000:]}")
        last = lines[-1]
        found[last["function"]].append(
            f"{last['case']}: ended the interpreter ({status}) on the {last.get('side')} side:\n"
            f"{errors[-3000:]}")
        start = last["at"] + 1


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_hostile_calls_give_the_peers_answer_and_never_crash(name, faults):
    assert not faults[name], "\n".join(faults[name])

