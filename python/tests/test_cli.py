"""zvnh on tiny files in a scratch folder: every subcommand writes what the
package function returns, footprints parse or are refused in one line, and a
user's mistake ends in one line on stderr and a non-zero exit."""

import os
import subprocess
import sys

import numpy as np
import pytest
import scipy.ndimage
import skimage.morphology
from PIL import Image

import zvneighborhood
from zvneighborhood import morphology, ndimage
from zvneighborhood.cli import main, tool
from zvneighborhood.cli.commands import package_function
from zvneighborhood.cli.errors import UsageError
from zvneighborhood.cli.execution import SLAB_PLANES, run
from zvneighborhood.cli.footprints import parse_footprint
from zvneighborhood.cli.reading import read_image
from zvneighborhood.cli.writing import write_image
from zvneighborhood.cli.preview import label_colours
from zvneighborhood.cli.progress import progress_bars


def _grey(rng, shape):
    return (rng.random(shape) * 255).astype(np.uint8)


# (subcommand, extra arguments, the package call it must equal)
FILTERS = [
    ("dilate", ["-f", "disk:1"], lambda f, x: f(x, footprint=parse_footprint("disk:1", 2))),
    ("erode", ["-f", "box:2x3"], lambda f, x: f(x, footprint=np.ones((2, 3), bool))),
    ("open", [], lambda f, x: f(x, footprint=np.ones((3, 3), bool))),
    ("close", ["-f", "disk:2", "--threads", "2"],
     lambda f, x: f(x, footprint=parse_footprint("disk:2", 2))),
    ("median", ["-f", "box:3x1"], lambda f, x: f(x, footprint=np.ones((3, 1), bool))),
]
FUNCTIONS = {"dilate": "grey_dilation", "erode": "grey_erosion", "open": "grey_opening",
             "close": "grey_closing", "median": "median_filter"}


@pytest.mark.parametrize("command, extra, expected", FILTERS, ids=[f[0] for f in FILTERS])
@pytest.mark.parametrize("extension", [".png", ".tif", ".npy"])
def test_filters_write_the_package_result(tmp_path, rng, command, extra, expected, extension):
    function = package_function("ndimage", FUNCTIONS[command])
    image = _grey(rng, (9, 11))
    source, result = str(tmp_path / f"in{extension}"), str(tmp_path / f"out{extension}")
    write_image(source, image)
    assert main([command, source, result, "-q", *extra]) == 0
    written = read_image(result)
    assert written.dtype == image.dtype
    np.testing.assert_array_equal(written, expected(function, image))


@pytest.mark.parametrize("command, footprint", [("dilate", "ball:1"), ("open", "box:3x2x2"),
                                                ("close", "conn:18"), ("median", "ball:1")])
def test_stacks_in_slabs_equal_the_whole_call(tmp_path, rng, command, footprint):
    function = package_function("ndimage", FUNCTIONS[command])
    stack = _grey(rng, (SLAB_PLANES * 2 + 3, 5, 6))
    source, result = str(tmp_path / "in.tif"), str(tmp_path / "out.tif")
    write_image(source, stack)
    assert main([command, source, result, "-q", "-f", footprint]) == 0
    np.testing.assert_array_equal(read_image(result),
                                  function(stack, footprint=parse_footprint(footprint, 3)))


@pytest.mark.parametrize("extent", [1, 2, 5, 8])
def test_slab_runs_read_enough_planes(rng, extent):
    """Random footprints of every parity along the stack axis, two passes."""
    stack = rng.integers(0, 100, (SLAB_PLANES * 3 + 1, 3, 4)).astype(np.int16)
    footprint = rng.random((extent, 2, 3)) < 0.6
    footprint[extent // 2, 1, 1] = True
    opened = run(lambda part: ndimage.grey_opening(part, footprint=footprint), stack,
                 2 * (extent - 1), progress_bars("open", quiet=True))
    np.testing.assert_array_equal(opened, ndimage.grey_opening(stack, footprint=footprint))


@pytest.mark.parametrize("command, function", [("label", lambda *a, **k: ndimage.label(*a, **k)[0]),
                                               ("fill-holes", ndimage.binary_fill_holes)])
@pytest.mark.parametrize("threshold, footprint", [(None, None), ("128", "conn:8"),
                                                  ("30.5", "conn:4")])
def test_labelling_commands_take_the_foreground(tmp_path, rng, command, function, threshold,
                                                footprint):
    """Without --threshold the foreground is the nonzero pixels."""
    grey = _grey(rng, (12, 13))
    image = np.where(grey > 100, grey, 0).astype(np.uint8)
    source, result = str(tmp_path / "in.png"), str(tmp_path / "out.tif")
    write_image(source, image)
    arguments = [command, source, result, "-q"]
    arguments += [] if threshold is None else ["--threshold", threshold]
    arguments += [] if footprint is None else ["-f", footprint]
    assert main(arguments) == 0
    foreground = image != 0 if threshold is None else image > float(threshold)
    structure = {} if footprint is None else {"structure": parse_footprint(footprint, 2)}
    np.testing.assert_array_equal(read_image(result), function(foreground, **structure))


@pytest.mark.parametrize("footprint, says", [("conn:4", "3 objects"), ("conn:8", "1 object")])
def test_label_reports_its_count(tmp_path, capsys, footprint, says):
    source = str(tmp_path / "in.npy")
    np.save(source, np.array([[1, 0, 1], [0, 1, 0]]))
    assert main(["label", source, str(tmp_path / "out.npy"), "-f", footprint]) == 0
    assert capsys.readouterr().out == f"{source}: {says}\n"


@pytest.mark.parametrize("method", ["dilation", "erosion"])
def test_reconstruct_takes_seed_and_mask(tmp_path, rng, method):
    reconstruction = morphology.reconstruction
    mask = _grey(rng, (10, 9))
    seed = (np.minimum(mask, 40) if method == "dilation" else np.maximum(mask, 200))
    paths = [str(tmp_path / name) for name in ("seed.npy", "mask.npy", "out.npy")]
    write_image(paths[0], seed)
    write_image(paths[1], mask)
    assert main(["reconstruct", *paths, "--method", method, "-f", "conn:4", "-q"]) == 0
    np.testing.assert_array_equal(
        read_image(paths[2]),
        reconstruction(seed, mask, method=method, footprint=parse_footprint("conn:4", 2)))


@pytest.mark.parametrize("text, ndim, expected", [
    ("disk:0", 2, [[1]]),
    ("disk:1", 2, [[0, 1, 0], [1, 1, 1], [0, 1, 0]]),
    ("disk:2", 2, [[0, 0, 1, 0, 0], [0, 1, 1, 1, 0], [1, 1, 1, 1, 1], [0, 1, 1, 1, 0],
                   [0, 0, 1, 0, 0]]),
    ("box:1x3", 2, [[1, 1, 1]]),
    ("box:2X2", 2, [[1, 1], [1, 1]]),
    ("box:4", 1, [1, 1, 1, 1]),
    ("conn:4", 2, [[0, 1, 0], [1, 1, 1], [0, 1, 0]]),
    ("conn:8", 2, [[1, 1, 1], [1, 1, 1], [1, 1, 1]]),
])
def test_footprints_parse(text, ndim, expected):
    footprint = parse_footprint(text, ndim)
    assert footprint.dtype == np.bool_
    np.testing.assert_array_equal(footprint, np.array(expected, bool))


@pytest.mark.parametrize("connectivity, ndim, steps", [(4, 2, 1), (8, 2, 2), (6, 3, 1),
                                                       (18, 3, 2), (26, 3, 3)])
def test_connectivities_are_scipys_structures(connectivity, ndim, steps):
    np.testing.assert_array_equal(parse_footprint(f"conn:{connectivity}", ndim),
                                  scipy.ndimage.generate_binary_structure(ndim, steps))


@pytest.mark.parametrize("radius", range(7))
def test_disks_and_balls_are_skimages(radius):
    np.testing.assert_array_equal(parse_footprint(f"disk:{radius}", 2),
                                  skimage.morphology.disk(radius))
    if radius < 5:
        np.testing.assert_array_equal(parse_footprint(f"ball:{radius}", 3),
                                      skimage.morphology.ball(radius))


@pytest.mark.parametrize("text, ndim, says", [
    ("disk", 2, "expected disk:R"),
    ("disk:", 2, "whole number"),
    ("disk:-1", 2, "whole number"),
    ("disk:1.5", 2, "whole number"),
    ("disk: 2", 2, "whole number"),
    ("box:", 2, "extents"),
    ("box:3x0", 2, "extents"),
    ("box:3xx3", 2, "extents"),
    ("conn:5", 2, "connectivity"),
    ("conn:eight", 2, "connectivity"),
    ("star:3", 2, "unknown kind 'star'"),
    ("disk:2", 3, "2-D, but the image is 3-D"),
    ("ball:1", 2, "3-D, but the image is 2-D"),
    ("conn:26", 2, "3-D, but the image is 2-D"),
    ("missing.npy", 2, "footprint missing.npy: no such file"),
    ("box:99999999x99999999", 2, "declares 99999999 x 99999999 bool .8.88 PiB., more than"),
    ("disk:99999999999", 2, "199999999999 bool .* more than the limit of 1 GiB"),
    ("box:" + "x".join(["1"] * 33), 2, "33-D, but the image is 2-D"),
])
def test_bad_footprints_say_what_is_wrong(text, ndim, says):
    with pytest.raises(UsageError, match=says) as raised:
        parse_footprint(text, ndim)
    assert "\n" not in str(raised.value)


def test_npy_footprints_are_their_nonzero_elements(tmp_path):
    path = str(tmp_path / "plus.npy")
    np.save(path, np.array([[0, 2, 0], [3, 1, 1]], np.uint8))
    np.testing.assert_array_equal(parse_footprint(path, 2), [[0, 1, 0], [1, 1, 1]])
    np.save(path, np.array(["a"]))
    with pytest.raises(UsageError, match="holds <U1 values"):
        parse_footprint(path, 1)


@pytest.mark.parametrize("dtype, extension", [(np.bool_, ".png"), (np.uint8, ".png"),
                                              (np.uint16, ".png"), (np.bool_, ".tif"),
                                              (np.int32, ".tif"), (np.float32, ".tif"),
                                              (np.int64, ".npy"), (np.float64, ".zarr")])
def test_formats_keep_values_and_dtype(tmp_path, rng, dtype, extension):
    image = rng.integers(0, 2 if dtype == np.bool_ else 60000, (4, 5)).astype(dtype)
    path = str(tmp_path / f"image{extension}")
    write_image(path, image)
    written = read_image(path)
    assert written.dtype == image.dtype
    np.testing.assert_array_equal(written, image)


@pytest.mark.parametrize("values, dtype, written", [
    ([[0, 3], [300, 2]], np.int32, np.uint16),
    ([[0, 3], [255, 2]], np.int64, np.uint8),
    ([[0.0, 3.0], [255.0, 2.0]], np.float64, np.uint8),
    ([[0, 70000]], np.int32, None),
    ([[-1, 3]], np.int16, None),
    ([[0.5, 3.0]], np.float64, None),
])
def test_whole_numbers_narrow_to_fit_a_png(tmp_path, values, dtype, written):
    path, image = str(tmp_path / "result.png"), np.array(values, dtype)
    if written is None:
        with pytest.raises(UsageError, match="write .tif or .npy"):
            write_image(path, image)
        return
    write_image(path, image)
    narrowed = read_image(path)
    assert narrowed.dtype == written
    np.testing.assert_array_equal(narrowed, image)


@pytest.mark.parametrize("shape", [(40, 40), (SLAB_PLANES + 4, 30, 30)])
def test_preview_shows_input_beside_result(tmp_path, rng, shape):
    source, preview = str(tmp_path / "in.npy"), str(tmp_path / "preview.png")
    np.save(source, _grey(rng, shape))
    assert main(["label", source, str(tmp_path / "out.npy"), "-q", "--threshold", "200",
                 "--preview", preview]) == 0
    with Image.open(preview) as picture:
        assert picture.size == (1000, 500)
        # Grey tones on the left, a colour per label on the right.
        colours = {pixel for pixel in picture.convert("RGB").getdata() if len(set(pixel)) > 1}
        assert len(colours) > 10


def test_label_colours_are_distinct_on_black():
    colours = label_colours(300)
    assert colours.shape == (301, 3)
    np.testing.assert_array_equal(colours[0], 0)
    assert len({tuple(row) for row in colours.round(6)}) == 301
    assert colours[1:].max(axis=1).min() > 0.9


PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(zvneighborhood.__file__)))


def _zvnh(*arguments, cwd):
    environment = dict(os.environ, PYTHONPATH=PACKAGE_PARENT)
    return subprocess.run([sys.executable, "-m", "zvneighborhood", *arguments], cwd=cwd,
                          env=environment, capture_output=True, text=True)


@pytest.fixture
def folder(tmp_path, rng):
    np.save(tmp_path / "flat.npy", _grey(rng, (6, 7)))
    np.save(tmp_path / "stack.npy", _grey(rng, (3, 6, 7)))
    np.save(tmp_path / "bright.npy", np.full((6, 7), 255, np.uint8))
    np.save(tmp_path / "complex.npy", np.ones((2, 2), np.complex64))
    np.save(tmp_path / "half.npy", np.ones((2, 2), np.float16))
    write_image(str(tmp_path / "four.tif"), np.zeros((2, 2, 3, 3), np.uint8))
    Image.fromarray(np.zeros((3, 3, 3), np.uint8)).save(tmp_path / "colour.png")
    (tmp_path / "junk.tif").write_bytes(b"not a tiff at all")
    return tmp_path


@pytest.mark.parametrize("arguments, says", [
    (["dilate", "nothere.png", "out.png"], "nothere.png: no such file"),
    (["dilate", "flat.npy", "out.png", "-f", "disk:x"], "whole number"),
    (["dilate", "flat.npy", "out.png", "-f", "ball:1"], "3-D, but the image is 2-D"),
    (["dilate", "stack.npy", "out.png"], "a PNG holds one 2-D image"),
    (["dilate", "flat.npy", "out.jpg"], "unknown format '.jpg'"),
    (["dilate", "flat.bmp", "out.npy"], "unknown format '.bmp'"),
    (["dilate", "junk.tif", "out.npy"], "not a readable TIFF"),
    (["erode", "flat.npy", "no/such/folder/out.npy"], "does not exist"),
    (["open", "flat.npy", "out.npy", "--preview", "p.pdf"], "the preview is a .png"),
    (["dilate", "colour.png", "out.npy"], "colour.png: the PNG is in colour (RGB)"),
    (["dilate", "four.tif", "out.npy"], "the tool reads a 2-D grey image or a 3-D stack"),
    (["dilate", "complex.npy", "out.npy"], "holds complex64 values"),
    (["dilate", "half.npy", "out.npy"], "half.npy (float16): "),
    (["close", "flat.npy", "out.npy", "--threads", "-3"], "threads"),
    (["reconstruct", "flat.npy", "stack.npy", "out.npy"], "differs from the seed's"),
    (["reconstruct", "bright.npy", "flat.npy", "out.npy"], "seed image must be less"),
    (["dilate", "flat.npy"], "required: OUTPUT"),
    (["shrink", "flat.npy", "out.npy"], "invalid choice: 'shrink'"),
    (["dilate", "flat.npy", "out.npy", "--threads", "many"], "invalid int value"),
])
def test_mistakes_end_in_one_line_and_failure(folder, arguments, says):
    finished = _zvnh(*arguments, cwd=folder)
    assert finished.returncode != 0
    assert finished.stdout == ""
    assert len(finished.stderr.splitlines()) == 1, finished.stderr
    assert says in finished.stderr
    assert not os.path.exists(folder / "out.npy")


def test_info_and_a_quiet_success_print_no_bar(folder):
    finished = _zvnh("info", "flat.npy", "stack.npy", cwd=folder)
    assert finished.returncode == 0 and finished.stderr == ""
    flat, stack = finished.stdout.splitlines()
    assert flat.startswith("flat.npy: 6 x 7, uint8, min ") and "nonzero" in flat
    assert stack.startswith("stack.npy: 3 x 6 x 7, uint8")
    finished = _zvnh("dilate", "stack.npy", "out.npy", "-f", "conn:6", cwd=folder)
    assert (finished.returncode, finished.stdout, finished.stderr) == (0, "", "")
    finished = _zvnh("--version", cwd=folder)
    assert finished.stdout == f"zvnh {zvneighborhood.__version__}\n"


BUILD_DIR = os.environ.get("ZVNEIGHBORHOOD_BUILD_DIR")


@pytest.mark.skipif(BUILD_DIR is None, reason="needs the build tree (run through ctest)")
def test_build_tree_script_runs(folder):
    script = os.path.join(BUILD_DIR, "python", "zvnh")
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    finished = subprocess.run([script, "info", "flat.npy"], cwd=folder, env=environment,
                              capture_output=True, text=True)
    assert finished.returncode == 0, finished.stderr
    assert finished.stdout.startswith("flat.npy: 6 x 7")


def test_an_interrupt_ends_in_one_line(tmp_path, monkeypatch, capsys):
    """Ctrl-C inside the pixel work reaches main as KeyboardInterrupt."""
    def interrupted(*arguments):
        raise KeyboardInterrupt

    source = str(tmp_path / "in.npy")
    np.save(source, np.zeros((3, 3), np.uint8))
    monkeypatch.setattr(tool, "run", interrupted)
    assert main(["median", source, str(tmp_path / "out.npy")]) == 130
    assert capsys.readouterr().err == "zvnh median: interrupted\n"
    assert not os.path.exists(tmp_path / "out.npy")


@pytest.mark.parametrize("extension", [".npy", ".zarr"])
def test_info_never_holds_the_image_whole(tmp_path, extension):
    """Slabs in the image's own dtype: no float64 copy, and no whole read."""
    import tracemalloc

    from zvneighborhood.cli.statistics import describe

    image = np.zeros((64, 512, 512), np.uint8)
    image[3, 4, 5], image[60, 1, 2] = 9, 200
    path = str(tmp_path / f"big{extension}")
    write_image(path, image)
    tracemalloc.start()
    try:
        line = describe(path, 2**30)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert line.endswith(f"64 x 512 x 512, uint8, min 0, max 200, mean {209 / image.size:.4g}, "
                         "nonzero 2")
    assert peak < image.nbytes // 4
