"""zvnh on the hostile-file corpus (corpus/, written by corpus/make_corpus.py):
every file that declares more than the size limit, is corrupt or truncated,
or holds what the tool refuses ends in one line on stderr and exit status 1
with no output left behind, for the filters and for info alike; the sound
odd layouts give the whole-array result of what an independent reader
finds in them."""

import os
import pathlib

import numpy as np
import pytest
import tifffile
import zarr
from PIL import Image

from zvneighborhood import ndimage
from zvneighborhood.cli import main

CORPUS = pathlib.Path(__file__).with_name("corpus")

# (file, what its one line says)
HOSTILE = [
    ("rgb-green.tif", "the TIFF is in colour (RGB, 3 samples per pixel)"),
    ("pages-of-two-sizes.tif", "holds 2 images of different sizes or types (4 x 5, 6 x 7)"),
    ("deflate-corrupt.tif", "not a readable TIFF (error: Error -3 while decompressing"),
    ("truncated.tif", "not a readable TIFF"),
    ("tiled-declares-40000x40000.tif", "declares 40000 x 40000 uint8 (1.49 GiB), more than"),
    ("header-declares-1e12.npy", "declares 1000000 x 1000000 uint8 (931 GiB)"),
    ("archive-saved-as.npy", "not a readable numpy array file (ValueError: the magic string"),
    ("truncated.npy", "truncated: the header declares 64 bytes of data, the file holds 54"),
    ("pickled.npy", "holds Python objects (object)"),
    ("bomb-declares-100000x100000.png", "declares 100000 x 100000 uint8 (9.31 GiB)"),
    ("truncated.png", "not a readable PNG"),
    ("bad-crc.png", "not a readable PNG"),
    ("colour.png", "the PNG is in colour (RGB)"),
    ("chunks-minus-one.zarr", "chunks [-1, 2] are not 2 whole numbers >= 1"),
    ("chunks-zero.zarr", "chunks [0, 25] are not 2 whole numbers >= 1"),
    ("declares-40000x40000.zarr", "declares 40000 x 40000 uint8"),
    ("chunk-declares-1e10.zarr", "one chunk: declares 100000 x 100000 uint8"),
    ("chunk-missing-no-fill-value.zarr", "1 of its 4 chunks are missing and it has no fill"),
    ("chunk-corrupt.zarr", "not a readable zarr array (error: Error -3"),
    ("metadata-not-json.zarr", "not a readable zarr array (JSONDecodeError"),
    ("complex.zarr", "holds complex64 values"),
]


def _run(capsys, *arguments):
    status = main(list(arguments))
    captured = capsys.readouterr()
    return status, captured.out, captured.err


@pytest.mark.parametrize("name, says", HOSTILE, ids=[row[0] for row in HOSTILE])
@pytest.mark.parametrize("command", ["dilate", "info"])
def test_hostile_files_end_in_one_line(tmp_path, capsys, command, name, says):
    source = str(CORPUS / name)
    output = str(tmp_path / "out.npy")
    arguments = ["info", source] if command == "info" else ["dilate", source, output, "-q"]
    status, out, err = _run(capsys, *arguments)
    assert (status, out) == (1, ""), err
    assert err.count("\n") == 1 and says in err, err
    assert err.startswith(f"zvnh {command}: {source}: ")
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("name", ["archive-saved-as.npy", "header-declares-1e12.npy",
                                  "pickled.npy"])
def test_hostile_footprint_files_end_in_one_line(tmp_path, capsys, name):
    source = str(tmp_path / "in.npy")
    np.save(source, np.zeros((3, 3), np.uint8))
    status, out, err = _run(capsys, "dilate", source, str(tmp_path / "out.npy"), "-f",
                            str(CORPUS / name))
    assert (status, out, err.count("\n")) == (1, "", 1)
    assert f"footprint {CORPUS / name}: " in err


def _independent(name):
    """What a reader other than the tool's finds in a corpus file."""
    path = str(CORPUS / name)
    if name.endswith(".npy"):
        return np.load(path)
    if name.endswith(".zarr"):
        return zarr.open_array(path, mode="r")[...]
    if name.endswith(".tif"):
        return tifffile.imread(path)
    with Image.open(path) as picture:
        image = np.asarray(picture)
    return image.astype(np.uint16) if image.dtype == np.int32 else image


SOUND = ["fortran-order.npy", "big-endian.npy", "fortran-order.zarr", "nested-chunks.zarr",
         "chunks-beyond-shape.zarr", "chunk-missing-filled.zarr", "tiled.tif",
         "stack-three-wide.tif", "sixteen-bit.png", "one-bit.png"]


@pytest.mark.parametrize("name", SOUND)
def test_sound_odd_layouts_give_the_whole_array_result(tmp_path, capsys, name):
    image = _independent(name)
    output = str(tmp_path / "out.npy")
    status, _, err = _run(capsys, "dilate", str(CORPUS / name), output, "-q", "-f",
                          "box:" + "x".join(["2"] * image.ndim))
    assert status == 0, err
    np.testing.assert_array_equal(
        np.load(output), ndimage.grey_dilation(image, footprint=np.ones((2,) * image.ndim, bool)))


def test_the_size_limit_is_raised_by_an_option(tmp_path, capsys):
    source = str(tmp_path / "in.npy")
    np.save(source, np.zeros((10, 10), np.uint16))
    status, _, err = _run(capsys, "info", source, "--max-size", "199")
    assert status == 1 and "declares 10 x 10 uint16 (200 bytes), more than the limit of " \
                           "199 bytes (raise it with --max-size)" in err
    assert _run(capsys, "info", source, "--max-size", "200")[0] == 0
    status, _, err = _run(capsys, "dilate", source, str(tmp_path / "out.npy"),
                          "--max-size", "1K", "-f", "box:40x40")
    assert status == 1 and "footprint box:40x40: declares 40 x 40 bool (1.56 KiB)" in err
    with pytest.raises(SystemExit) as refused:
        main(["info", source, "--max-size", "1.5G"])
    assert refused.value.code == 2


def _mutated(rng, source, target):
    """A copy of a corpus file (or of one file of a store) with bytes
    changed, cut off or inserted."""
    import shutil

    if source.is_dir():
        shutil.copytree(source, target)
        files = sorted(path for path in target.rglob("*") if path.is_file())
        victim = files[rng.integers(len(files))]
    else:
        shutil.copy(source, target)
        victim = target
    data = bytearray(victim.read_bytes())
    where = int(rng.integers(len(data) + 1))
    change = rng.integers(3)
    if change == 0 and data:
        for place in rng.integers(0, len(data), rng.integers(1, 9)):
            data[place] = rng.integers(256)
    elif change == 1:
        del data[where:]
    else:
        data[where:where] = rng.integers(0, 256, rng.integers(1, 17), dtype=np.uint8).tobytes()
    victim.write_bytes(bytes(data))


@pytest.mark.parametrize("round", range(4))
def test_mutated_corpus_files_are_read_or_refused_in_one_line(tmp_path, capsys, caplog, rng,
                                                              round):
    """Nor does a library log its own complaints, which would reach stderr
    beside the one line."""
    names = sorted(path.name for path in CORPUS.iterdir() if path.suffix != ".py")
    for trial in range(50):
        name = names[rng.integers(len(names))]
        target = tmp_path / f"{trial}-{name}"
        _mutated(rng, CORPUS / name, target)
        for arguments in (["info", str(target)],
                          ["dilate", str(target), str(tmp_path / f"{trial}.npy"), "-q"]):
            status, _, err = _run(capsys, *arguments)
            assert status == 0 or (status == 1 and err.count("\n") == 1), (target, err)
            assert caplog.records == [], (target, caplog.text)
