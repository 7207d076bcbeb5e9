"""Every drop-in function under the hostile calls of hostile_cases, each
function's cases in a fresh interpreter (hostile_runner.py), so that a crash
fails the test and names its case rather than ending the run. Each case must
give the peer's result or raise an exception of the peer's type."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

from hostile_cases import DEPARTURES, FUNCTIONS

RUNNER = pathlib.Path(__file__).with_name("hostile_runner.py")


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_hostile_calls_give_the_peers_answer_and_never_crash(name):
    try:
        finished = subprocess.run([sys.executable, str(RUNNER), name], capture_output=True,
                                  text=True, timeout=300, env=dict(os.environ),
                                  cwd=RUNNER.parent)
        output, error_output, status = finished.stdout, finished.stderr, finished.returncode
    except subprocess.TimeoutExpired as timeout:
        output, error_output, status = timeout.stdout or "", timeout.stderr or "", "timeout"
        output = output.decode() if isinstance(output, bytes) else output
    lines = [json.loads(line) for line in output.splitlines()]
    if status != 0:
        last = lines[-1] if lines else {"case": "(before the first case)"}
        pytest.fail(f"{status} in case {last['case']!r}, {last.get('side', '')} side:\n"
                    f"{error_output[-3000:]}")
    faults = [f"{line['case']}: {line['verdict']}" for line in lines
              if line.get("verdict") and (name, line["case"]) not in DEPARTURES]
    assert not faults, "\n".join(faults)
