"""zvneighborhood.dask on a local cluster of worker processes: every chunked
function equal to its whole-array form on random cases, whatever the
chunking, and failures (a worker lost, a chunk raising, the cluster gone)
ending in a correct array or a clear error."""

import errno
import importlib
import os
import signal
import sys
import time
from concurrent.futures import CancelledError

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")
cloudpickle = pytest.importorskip("cloudpickle")
pytest.importorskip("zarr")

import dask  # noqa: E402

from zvneighborhood import ndimage  # noqa: E402
from zvneighborhood.dask import morphology as chunked_morphology  # noqa: E402
from zvneighborhood.dask import ndimage as chunked  # noqa: E402

from conftest import random_image  # noqa: E402

MODES = ["reflect", "grid-mirror", "constant", "grid-constant", "nearest", "mirror", "wrap",
         "grid-wrap"]

# Shapes, and chunkings of them: one chunk, irregular chunks, and chunks of
# one or two pixels, thinner than the footprints' reach.
CHUNKINGS = [
    ((13, 11), (13, 11)),
    ((13, 11), ((5, 1, 7), (2, 9))),
    ((13, 11), (1, 2)),
    ((7, 6, 9), ((3, 4), (1, 5), (4, 2, 3))),
    ((7, 6, 9), (2, 2, 2)),
]


def _whole(qualified_name):
    """zvneighborhood's function of this name ("ndimage.label"), or None."""
    module, name = qualified_name.split(".")
    try:
        return getattr(importlib.import_module(f"zvneighborhood.{module}"), name)
    except (ImportError, AttributeError):
        return None


def needs(qualified_name):
    return pytest.mark.skipif(_whole(qualified_name) is None,
                              reason=f"zvneighborhood.{qualified_name} is not in this build")


@pytest.fixture(scope="module")
def client():
    # The workers import this module's helpers from the pickles themselves.
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        yield client


def _footprint(rng, ndim):
    footprint = rng.random(tuple(rng.integers(1, 5, ndim))) < 0.6
    footprint.flat[rng.integers(footprint.size)] = True
    return footprint


def _origin(rng, extents):
    return [int(rng.integers(-(e // 2), (e - 1) // 2 + 1)) for e in extents]


def _grey_arguments(rng, ndim, mode):
    footprint = _footprint(rng, ndim)
    choice = rng.integers(3)
    shape_arguments = [{"footprint": footprint},
                       {"size": [int(e) for e in footprint.shape]},
                       {"footprint": footprint, "structure": rng.integers(0, 5, footprint.shape)}]
    return dict(shape_arguments[choice], mode=mode, cval=float(rng.integers(0, 9)),
                origin=_origin(rng, footprint.shape))


def _weights_arguments(rng, ndim, mode):
    weights = rng.random(tuple(rng.integers(1, 5, ndim))) - 0.5
    return dict(weights=weights, mode=mode, cval=1.5, origin=_origin(rng, weights.shape))


def _filter_arguments(rng, ndim, mode):
    footprint = _footprint(rng, ndim)
    return dict(footprint=footprint, mode=mode, cval=3.0, origin=_origin(rng, footprint.shape))


def _binary_arguments(rng, ndim, mode):
    structure = ndimage.generate_binary_structure(ndim, int(rng.integers(1, ndim + 1)))
    return dict(structure=structure, iterations=int(rng.integers(1, 3)),
                border_value=int(rng.integers(2)), origin=_origin(rng, structure.shape))


def _gaussian_arguments(rng, ndim, mode):
    sigma = [float(s) for s in rng.random(ndim) * 1.5]
    return dict(sigma=sigma, order=[int(o) for o in rng.integers(0, 3, ndim)], mode=mode,
                cval=2.0, truncate=float(rng.choice([4.0, 2.0])))


def _uniform_arguments(rng, ndim, mode):
    size = [int(s) for s in rng.integers(1, 6, ndim)]
    return dict(size=size, mode=mode, cval=1.0, origin=_origin(rng, size))


def _edge_arguments(rng, ndim, mode):
    return dict(axis=int(rng.integers(ndim)), mode=mode, cval=1.0)


LOCAL = [
    ("gaussian_filter", np.float32, _gaussian_arguments),
    ("uniform_filter", np.uint8, _uniform_arguments),
    ("sobel", np.int16, _edge_arguments),
    ("prewitt", np.float64, _edge_arguments),
    ("laplace", np.float32, lambda rng, ndim, mode: dict(mode=mode, cval=0.5)),
    ("gaussian_laplace", np.float64, lambda rng, ndim, mode: dict(sigma=1.2, mode=mode)),
    ("gaussian_gradient_magnitude", np.float32,
     lambda rng, ndim, mode: dict(sigma=0.8, mode=mode, radius=2)),
    ("grey_erosion", np.uint8, _grey_arguments),
    ("grey_dilation", np.int16, _grey_arguments),
    ("grey_opening", np.float32, _grey_arguments),
    ("grey_closing", np.uint8, _grey_arguments),
    ("minimum_filter", np.float64, _filter_arguments),
    ("maximum_filter", np.uint16, _filter_arguments),
    ("median_filter", np.uint8, _filter_arguments),
    ("correlate", np.float64, _weights_arguments),
    ("convolve", np.int32, _weights_arguments),
    ("binary_erosion", np.bool_, _binary_arguments),
    ("binary_dilation", np.bool_, _binary_arguments),
    ("binary_opening", np.bool_, _binary_arguments),
    ("binary_closing", np.bool_, _binary_arguments),
]
BINARY = {"binary_erosion", "binary_dilation", "binary_opening", "binary_closing"}


@pytest.mark.parametrize("name, dtype, arguments", LOCAL, ids=[case[0] for case in LOCAL])
def test_local_operations_equal_the_whole_array(client, rng, name, dtype, arguments):
    if _whole(f"ndimage.{name}") is None:
        pytest.skip(f"zvneighborhood.ndimage.{name} is not in this build")
    # Every mode, and every chunking, once: the scheduler's cost per task
    # dominates these small cases.
    modes = ["constant"] * len(CHUNKINGS) if name in BINARY else MODES
    cases = []
    for index, mode in enumerate(modes):
        shape, chunks = CHUNKINGS[index % len(CHUNKINGS)]
        image = random_image(rng, shape, dtype)
        kwargs = arguments(rng, len(shape), mode)
        cases.append((image, kwargs, getattr(chunked, name)(
            da.from_array(image, chunks=chunks), **kwargs)))
    results = dask.compute(*[result for _, _, result in cases])
    for (image, kwargs, _), result in zip(cases, results):
        expected = getattr(ndimage, name)(image, **kwargs)
        assert result.dtype == expected.dtype
        np.testing.assert_allclose(result, expected, rtol=1e-12,
                                   err_msg=f"{name} of {image.shape} {kwargs}")


@needs("ndimage.binary_erosion")
def test_binary_mask_is_chunked_with_the_image(client, rng):
    image = rng.random((12, 10)) < 0.7
    mask = rng.random((12, 10)) < 0.5
    result = chunked.binary_erosion(da.from_array(image, chunks=3), iterations=2,
                                    mask=da.from_array(mask, chunks=(4, 5)))
    np.testing.assert_array_equal(result.compute(),
                                  ndimage.binary_erosion(image, iterations=2, mask=mask))


@needs("ndimage.binary_erosion")
@pytest.mark.parametrize("name, shape, chunks, connectivity, masked, border_value, origin", [
    ("binary_erosion", (15, 13), (4, 5), 1, False, 0, 0),
    ("binary_erosion", (7, 6, 9), (3, 2, 4), 1, True, 1, 0),
    ("binary_dilation", (15, 13), (4, 5), 2, True, 1, 0),
    ("binary_dilation", (15, 13), (2, 6), 2, False, 0, (0, -1)),
])
def test_binary_repeated_until_nothing_changes(client, rng, name, shape, chunks, connectivity,
                                               masked, border_value, origin):
    image = _snake(shape, rng) if name == "binary_erosion" else rng.random(shape) < 0.05
    mask = rng.random(shape) < 0.8 if masked else None
    kwargs = dict(structure=ndimage.generate_binary_structure(len(shape), connectivity),
                  iterations=0, border_value=border_value, origin=origin)
    result = getattr(chunked, name)(da.from_array(image, chunks=chunks), **kwargs,
                                    mask=None if mask is None else da.from_array(mask, chunks=3))
    np.testing.assert_array_equal(result.compute(),
                                  getattr(ndimage, name)(image, **kwargs, mask=mask))


def test_argument_errors_raise_before_computing(client):
    image = da.zeros((6, 6), np.uint8, chunks=3)
    with pytest.raises(RuntimeError, match="boundary mode"):
        chunked.grey_dilation(image, size=3, mode="sideways")
    with pytest.raises(ValueError, match="origin"):
        chunked.minimum_filter(image, size=3, origin=2)
    with pytest.raises(TypeError, match="dtype"):
        chunked.correlate(image, np.ones((3, 3)), output=np.empty((6, 6)))
    if _whole("ndimage.binary_dilation") is not None:
        with pytest.raises(NotImplementedError, match="centre"):
            chunked.binary_dilation(image, np.array([[1, 0, 1]], bool), iterations=0)


def _snake(shape, rng):
    """Random blobs plus a walled corridor winding through the whole image,
    so that one component and one hole cross many chunks."""
    image = rng.random(shape) < 0.35
    image[..., 1::4, :] = True
    image[..., 3::8, 1:] = False
    image[..., 7::8, :-1] = False
    return image


@needs("ndimage.label")
@pytest.mark.parametrize("shape, chunks", CHUNKINGS + [((40, 37), (9, 7)), ((12, 16, 9), 4)])
def test_label_equals_the_whole_array_numbering_included(client, rng, shape, chunks):
    cases = []
    for connectivity in range(1, len(shape) + 1):
        image = _snake(shape, rng)
        structure = ndimage.generate_binary_structure(len(shape), connectivity)
        cases.append((image, structure, chunked.label(da.from_array(image, chunks=chunks),
                                                      structure)))
    results = dask.compute(*[labels_and_count for _, _, labels_and_count in cases])
    for (image, structure, _), (labels, count) in zip(cases, results):
        expected, expected_count = ndimage.label(image, structure)
        assert count == expected_count
        np.testing.assert_array_equal(labels, expected)


@needs("ndimage.label")
def test_label_output_dtype_and_empty_image(client):
    labels, count = chunked.label(da.zeros((5, 8), bool, chunks=3), output=np.int64)
    assert labels.dtype == np.int64
    assert int(count.compute()) == 0
    assert not labels.compute().any()


@needs("ndimage.label")
@pytest.mark.parametrize("shape, chunks", [((0, 5), 2), ((3, 0, 2), 1), ((), ())])
def test_empty_and_zero_dimensional_images(client, shape, chunks):
    image = np.ones(shape, bool)
    source = da.from_array(image, chunks=chunks)
    labels, count = dask.compute(*chunked.label(source))
    expected, expected_count = ndimage.label(image)
    np.testing.assert_array_equal(labels, expected)
    assert count == expected_count
    for name in ["binary_fill_holes", "grey_dilation"]:
        arguments = {"size": 3} if name == "grey_dilation" else {}
        np.testing.assert_array_equal(getattr(chunked, name)(source, **arguments).compute(),
                                      getattr(ndimage, name)(image, **arguments))


@needs("ndimage.binary_fill_holes")
@pytest.mark.parametrize("shape, chunks", CHUNKINGS + [((40, 37), (9, 7))])
def test_fill_holes_equals_the_whole_array(client, rng, shape, chunks):
    cases = []
    for connectivity in [1, len(shape)]:
        image = ~_snake(shape, rng)
        structure = ndimage.generate_binary_structure(len(shape), connectivity)
        cases.append((image, structure, chunked.binary_fill_holes(
            da.from_array(image, chunks=chunks), structure)))
    for (image, structure, _), result in zip(cases, dask.compute(*[c[2] for c in cases])):
        np.testing.assert_array_equal(result, ndimage.binary_fill_holes(image, structure))


@needs("ndimage.binary_fill_holes")
def test_fill_holes_with_a_shifted_origin_grows_across_chunks(client, rng):
    # A shifted structure reaches one way: the growth follows it chunk by chunk.
    image = rng.random((15, 12)) < 0.4
    structure = ndimage.generate_binary_structure(2, 1)
    result = chunked.binary_fill_holes(da.from_array(image, chunks=(4, 5)), structure,
                                       origin=(0, -1))
    np.testing.assert_array_equal(result.compute(),
                                  ndimage.binary_fill_holes(image, structure, origin=(0, -1)))


@needs("morphology.reconstruction")
@pytest.mark.parametrize("method", ["dilation", "erosion"])
@pytest.mark.parametrize("shape, chunks", [CHUNKINGS[1], CHUNKINGS[3], ((24, 21), (6, 5))])
def test_reconstruction_equals_the_whole_array(client, rng, method, shape, chunks):
    whole = _whole("morphology.reconstruction")
    mask = rng.integers(0, 50, shape).astype(np.float64) * (rng.random(shape) < 0.7)
    marks = rng.random(shape) < 0.02
    seed = np.where(marks, mask, 0) if method == "dilation" else np.where(marks, mask, 50)
    result = chunked_morphology.reconstruction(da.from_array(seed, chunks=chunks),
                                               da.from_array(mask, chunks=chunks), method)
    np.testing.assert_array_equal(result.compute(), whole(seed, mask, method))


def _slowly(block):
    time.sleep(0.05)
    return block


def test_a_worker_lost_mid_computation_is_recomputed(client, rng):
    image = random_image(rng, (64, 48), np.uint8)
    source = da.from_array(image, chunks=8).map_blocks(_slowly, dtype=np.uint8)
    future = client.compute(chunked.grey_dilation(source, size=(3, 5), mode="wrap"))
    while not any(client.processing().values()):
        time.sleep(0.01)
    pids = client.run(os.getpid)
    os.kill(pids[sorted(pids)[0]], signal.SIGKILL)
    np.testing.assert_array_equal(future.result(timeout=120),
                                  ndimage.grey_dilation(image, size=(3, 5), mode="wrap"))


def _fails_at_corner(block, block_info=None):
    if block_info[0]["chunk-location"] == (1, 1):
        raise ArithmeticError("chunk (1, 1) could not be read")
    return block


def test_a_chunk_that_raises_gives_its_error(client):
    source = da.zeros((8, 8), np.uint8, chunks=4).map_blocks(_fails_at_corner, dtype=np.uint8)
    with pytest.raises(ArithmeticError, match=r"chunk \(1, 1\)"):
        chunked.grey_erosion(source, size=3).compute()


def test_a_cluster_shut_down_mid_computation_gives_an_error():
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    cluster = distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                       dashboard_address=":0")
    with distributed.Client(cluster) as client:
        source = da.zeros((48, 48), np.uint8, chunks=8).map_blocks(_slowly, dtype=np.uint8)
        future = client.compute(chunked.grey_dilation(source, size=3))
        while not any(client.processing().values()):
            time.sleep(0.01)
        cluster.close()
        with pytest.raises((CancelledError, OSError)):
            future.result(timeout=60)


def _zarr(path, image, chunks):
    import zarr

    zarr.save_array(str(path), image, chunks=chunks)
    return str(path)


# (subcommand, its options, the whole-array result it must write)
CLI_RUNS = [
    ("dilate", ["-f", "ball:1"],
     lambda image: ndimage.grey_dilation(image, footprint=_ball_of_radius_one())),
    ("median", ["-f", "box:3x1x2"],
     lambda image: ndimage.median_filter(image, footprint=np.ones((3, 1, 2), bool))),
    ("label", ["--threshold", "120", "-f", "conn:26"],
     lambda image: ndimage.label(image > 120, np.ones((3, 3, 3), bool))[0]),
    ("fill-holes", ["--threshold", "100"],
     lambda image: ndimage.binary_fill_holes(image > 100)),
]


def _ball_of_radius_one():
    return ndimage.generate_binary_structure(3, 1)


@pytest.mark.parametrize("command, options, expected", CLI_RUNS, ids=[r[0] for r in CLI_RUNS])
def test_zvnh_on_a_scheduler_reads_and_writes_zarr_by_chunks(client, tmp_path, rng, command,
                                                              options, expected):
    import zarr
    from zvneighborhood.cli import main

    image = random_image(rng, (14, 11, 9), np.uint8) // 4
    image = (image.astype(np.int32) * 255 // max(int(image.max()), 1)).astype(np.uint8)
    source = _zarr(tmp_path / "in.zarr", image, (5, 4, 9))
    target = str(tmp_path / "out.zarr")
    arguments = [command, source, target, *options, "-q", "--scheduler",
                 client.scheduler.address]
    assert main(arguments) == 0
    written = zarr.open_array(target, mode="r")
    assert written.chunks == (5, 4, 9)
    np.testing.assert_array_equal(written[...], expected(image))


def test_zvnh_on_its_own_workers_reports_the_count(tmp_path, capsys):
    from zvneighborhood.cli import main

    image = np.zeros((6, 9), np.uint8)
    image[:, ::2] = 1
    source = _zarr(tmp_path / "in.zarr", image, (4, 4))
    target = str(tmp_path / "labels.npy")
    assert main(["label", source, target, "--dask-workers", "1", "-f", "conn:4"]) == 0
    assert capsys.readouterr().out == f"{source}: 5 objects\n"
    np.testing.assert_array_equal(np.load(target), ndimage.label(image)[0])


@pytest.mark.parametrize("arguments, says", [
    (["--scheduler", "tcp://127.0.0.1:9", "-q"], "cannot reach it"),
    (["--dask-workers", "0"], "give one worker or more"),
    (["--dask-workers", "1", "--preview", "p.png"], "a preview needs the whole result"),
    (["--scheduler", "foo"], "--scheduler foo: not a scheduler's address (missing port"),
    (["--scheduler", "tls://127.0.0.1:9"], "a tls:// scheduler needs TLS credentials"),
    (["--scheduler", "nowhere://x:1"], "not a scheduler's address"),
])
def test_zvnh_on_dask_mistakes_end_in_one_line(tmp_path, capsys, arguments, says):
    from zvneighborhood.cli import main

    source = _zarr(tmp_path / "in.zarr", np.zeros((4, 4), np.uint8), (2, 2))
    with dask.config.set({"distributed.comm.timeouts.connect": "1s"}):
        assert main(["dilate", source, str(tmp_path / "out.zarr"), *arguments]) == 1
    error = capsys.readouterr().err
    assert len(error.splitlines()) == 1 and says in error


def _dies(block):
    os.kill(os.getpid(), signal.SIGKILL)


def _finds_the_disk_full(block):
    raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))


@pytest.mark.parametrize("work, output, says", [
    (_dies, "out.zarr", "a worker died each time it ran one task"),
    (_dies, "out.npy", "a worker died each time it ran one task"),
    (_finds_the_disk_full, "out.zarr", "out.zarr: the disk is full (No space left on device)"),
    (_finds_the_disk_full, "out.npy", "a dask worker: the disk is full"),
])
def test_zvnh_with_workers_that_fail_ends_in_one_line(tmp_path, capsys, monkeypatch, work,
                                                      output, says):
    """Nothing is left at the output, nor a temporary beside it."""
    from zvneighborhood.cli import main, tool

    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    monkeypatch.setattr(tool, "package_function",
                        lambda *named: lambda image, **options: image.map_blocks(
                            work, dtype=image.dtype, meta=np.empty((0, 0), image.dtype)))
    source = _zarr(tmp_path / "in.zarr", np.zeros((4, 4), np.uint8), (2, 2))
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}):
        assert main(["dilate", source, str(tmp_path / output), "--dask-workers", "1"]) == 1
    error = capsys.readouterr().err
    assert error.count("\n") == 1 and says in error, error
    assert os.listdir(tmp_path) == ["in.zarr"]


def test_zvnh_on_a_corrupt_chunk_read_by_the_workers_ends_in_one_line(client, tmp_path, capsys):
    import pathlib
    from zvneighborhood.cli import main

    source = str(pathlib.Path(__file__).with_name("corpus") / "chunk-corrupt.zarr")
    assert main(["dilate", source, str(tmp_path / "out.zarr"), "--scheduler",
                 client.scheduler.address]) == 1
    error = capsys.readouterr().err
    assert error.count("\n") == 1 and f"{source}: not a readable zarr array (error: " in error
    assert os.listdir(tmp_path) == []


def test_reconstruction_of_a_seed_holding_nan_settles_as_the_whole_array(client, rng):
    """NaN != NaN: a pass that leaves a NaN in place changes nothing."""
    mask = rng.random((13, 11)) * 100
    seed = mask - 30
    seed[3, 4] = seed[10, 2] = np.nan
    chunked = chunked_morphology.reconstruction(da.from_array(seed, chunks=(4, 3)),
                                                da.from_array(mask, chunks=(4, 3)))
    np.testing.assert_array_equal(chunked.compute(),
                                  _whole("morphology.reconstruction")(seed, mask))
