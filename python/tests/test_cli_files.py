"""What zvnh guarantees about files: an output that would overwrite an
input (or the other output) is refused before any work; an existing folder
at a .zarr output is replaced only when it is a zarr array; every output
appears whole at its name or not at all, whether the run fails, the disk
fills or a signal ends it; and the result is on disk before its report,
which a closed stdout does not stop."""

import errno
import os
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest
import zarr

import zvneighborhood
from zvneighborhood import ndimage
from zvneighborhood.cli import main
from zvneighborhood.cli.formats import npy, png, zarr_store
from zvneighborhood.cli.writing import write_image

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(zvneighborhood.__file__)))


def _snapshot(folder):
    """Every file under folder with its bytes, links as their targets."""
    found = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            key = os.path.relpath(path, folder)
            found[key] = os.readlink(path) if os.path.islink(path) else open(path, "rb").read()
    return found


@pytest.fixture
def folder(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    ramp = np.arange(30, dtype=np.uint8).reshape(5, 6)
    for name in ("in.npy", "in.png", "mask.npy", "seed.npy"):
        write_image(name, ramp)
    write_image("labels.zarr", ramp)
    zarr.save_array("in.zarr", ramp, chunks=(2, 3))
    os.symlink("in.npy", "link.npy")
    os.link("in.npy", "hard.npy")
    os.mkdir("sub")
    os.mkdir("notes.zarr")
    zarr.save_array("notes.zarr", ramp)
    open("notes.zarr/notes.txt", "w").write("mine")
    os.mkdir("folder.npy")
    open("file.zarr", "w").write("a file")
    return tmp_path


@pytest.mark.parametrize("arguments, says", [
    (["dilate", "in.npy", "in.npy"], "in.npy: the output would overwrite the input in.npy"),
    (["dilate", "in.npy", "sub/../in.npy"], "the output would overwrite the input in.npy"),
    (["dilate", "in.npy", "link.npy"], "the output would overwrite the input in.npy"),
    (["dilate", "in.npy", "hard.npy"], "the output would overwrite the input in.npy"),
    (["dilate", "in.zarr", "in.zarr"], "the output would overwrite the input in.zarr"),
    (["dilate", "in.zarr", "in.zarr", "--dask-workers", "1"], "would overwrite the input"),
    (["dilate", "in.zarr", "in.zarr/0.npy"], "would overwrite the input in.zarr"),
    (["dilate", "in.png", "out.npy", "--preview", "in.png"],
     "in.png: the preview would overwrite the input in.png"),
    (["dilate", "in.npy", "out.png", "--preview", "./out.png"],
     "the preview would overwrite the output out.png"),
    (["reconstruct", "seed.npy", "mask.npy", "mask.npy"], "would overwrite the input mask.npy"),
    (["dilate", "in.npy", "seed.npy", "-f", "seed.npy"], "would overwrite the input seed.npy"),
    (["dilate", "in.npy", "notes.zarr"], "a folder that is not only a zarr array is there"),
    (["dilate", "in.npy", "file.zarr"], "a file is there, where the output is a zarr folder"),
    (["dilate", "in.npy", "out.npy", "--preview", "folder.npy.png/x.png"], "does not exist"),
    (["dilate", "in.npy", "folder.npy"], "a folder is there, where the output is a file"),
])
def test_outputs_that_would_destroy_a_file_are_refused_before_the_work(folder, capsys,
                                                                        arguments, says):
    before = _snapshot(folder)
    assert main(arguments) == 1
    error = capsys.readouterr().err
    assert error.count("\n") == 1 and says in error, error
    assert _snapshot(folder) == before


def test_a_zarr_array_at_the_output_is_replaced(folder):
    assert main(["dilate", "in.npy", "labels.zarr", "-f", "box:1x2"]) == 0
    np.testing.assert_array_equal(zarr.open_array("labels.zarr", mode="r")[...],
                                  ndimage.grey_dilation(np.load("in.npy"), size=(1, 2)))
    assert sorted(os.listdir(folder)) == sorted(
        ["in.npy", "in.png", "mask.npy", "seed.npy", "labels.zarr", "in.zarr", "link.npy",
         "hard.npy", "sub", "notes.zarr", "folder.npy", "file.zarr"])


def test_a_linked_output_is_written_through_its_link(folder):
    os.symlink("sub/target.npy", "out.npy")
    assert main(["erode", "in.npy", "out.npy"]) == 0
    assert os.path.islink("out.npy") and os.path.isfile("sub/target.npy")


def test_new_outputs_take_the_umask_and_replaced_ones_keep_their_mode(folder):
    previous = os.umask(0o027)
    try:
        assert main(["dilate", "in.npy", "new.npy"]) == 0
        os.chmod("mask.npy", 0o604)
        assert main(["dilate", "in.npy", "mask.npy"]) == 0
    finally:
        os.umask(previous)
    assert os.stat("new.npy").st_mode & 0o777 == 0o640
    assert os.stat("mask.npy").st_mode & 0o777 == 0o604


def _half_then(error):
    """A writer that leaves a partial file, then fails with ``error``."""
    def write(path, *contents, **options):
        if os.path.isdir(path):
            open(os.path.join(path, ".zarray"), "w").write("{")
        else:
            open(path, "wb").write(b"\x93NUMPY partial")
        raise error
    return write


FULL_DISK = OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))


@pytest.mark.parametrize("output, preview, failing, says", [
    ("mask.npy", None, npy, "mask.npy: the disk is full (No space left on device); nothing "
                            "was written there"),
    ("labels.zarr", None, zarr_store, "labels.zarr: the disk is full"),
    ("mask.npy", "seed.png", png, "seed.png: the disk is full"),
    ("mask.npy", None, npy, "mask.npy: Permission denied"),
])
def test_a_failed_write_leaves_every_destination_as_it_was(folder, capsys, monkeypatch, output,
                                                           preview, failing, says):
    """The preview's failure also keeps the result, written first, from its name."""
    if failing is png:
        monkeypatch.setattr("zvneighborhood.cli.tool.write_preview", _half_then(FULL_DISK))
    else:
        error = FULL_DISK if "full" in says else OSError(errno.EACCES, os.strerror(errno.EACCES))
        monkeypatch.setattr(failing, "write", _half_then(error))
    before = _snapshot(folder)
    arguments = ["dilate", "in.npy", output] + ([] if preview is None else ["--preview", preview])
    assert main(arguments) == 1
    error = capsys.readouterr().err
    assert error.count("\n") == 1 and says in error, error
    assert _snapshot(folder) == before


# Runs zvnh in a child whose writer stops half-way, for the test to signal it.
_STOPS_WRITING = textwrap.dedent("""
    import sys, time
    from zvneighborhood.cli import main
    from zvneighborhood.cli.formats import npy

    def write(path, image, named):
        open(path, "wb").write(b"partial")
        print("writing", flush=True)
        time.sleep(60)

    npy.write = write
    sys.exit(main(sys.argv[1:]))
""")


@pytest.mark.parametrize("signum, status", [(signal.SIGTERM, 143), (signal.SIGINT, 130),
                                            (signal.SIGHUP, 129)])
def test_a_signal_during_the_write_leaves_the_destination_as_it_was(folder, signum, status):
    before = _snapshot(folder)
    child = subprocess.Popen([sys.executable, "-c", _STOPS_WRITING, "dilate", "in.npy",
                              "mask.npy"], cwd=folder, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True,
                             env=dict(os.environ, PYTHONPATH=PACKAGE_PARENT))
    assert child.stdout.readline() == "writing\n"
    child.send_signal(signum)
    _, error = child.communicate(timeout=60)
    assert child.returncode == status
    assert error.count("\n") == 1 and error.startswith("zvnh dilate: "), error
    assert _snapshot(folder) == before


@pytest.mark.parametrize("arguments", [["label", "in.npy", "labels.npy"],
                                       ["info", "in.npy", "mask.npy"]])
def test_a_closed_stdout_ends_quietly_after_the_result_is_written(folder, arguments):
    reading, writing = os.pipe()
    os.close(reading)
    try:
        finished = subprocess.run([sys.executable, "-m", "zvneighborhood", *arguments],
                                  cwd=folder, stdout=writing, stderr=subprocess.PIPE, text=True,
                                  env=dict(os.environ, PYTHONPATH=PACKAGE_PARENT))
    finally:
        os.close(writing)
    assert (finished.returncode, finished.stderr) == (141, "")
    if arguments[0] == "label":
        np.testing.assert_array_equal(np.load("labels.npy"), ndimage.label(np.load("in.npy"))[0])


def test_a_signal_set_aside_by_the_caller_stays_aside():
    """Under nohup, SIGHUP stays ignored."""
    from zvneighborhood.cli.signals import terminations_raised

    previous = signal.signal(signal.SIGHUP, signal.SIG_IGN)
    try:
        with terminations_raised():
            assert signal.getsignal(signal.SIGHUP) == signal.SIG_IGN
            assert signal.getsignal(signal.SIGTERM) not in (signal.SIG_DFL, signal.SIG_IGN)
    finally:
        signal.signal(signal.SIGHUP, previous)


def test_a_signal_while_the_outputs_are_renamed_waits_until_all_are_there(folder, monkeypatch):
    from zvneighborhood.cli import writing

    renamed = []

    def renamed_with_a_signal(temporary, target):
        if not renamed:
            os.kill(os.getpid(), signal.SIGTERM)
        renamed.append(target)
        replace(temporary, target)

    replace = writing._replace
    monkeypatch.setattr(writing, "_replace", renamed_with_a_signal)
    assert main(["dilate", "in.npy", "out.npy", "--preview", "preview.png"]) == 143
    assert len(renamed) == 2 and os.path.isfile("out.npy") and os.path.isfile("preview.png")
