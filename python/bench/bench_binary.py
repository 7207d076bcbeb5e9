"""Times label, the binary morphology, measure.label and reconstruction
beside scipy.ndimage and scikit-image on one 2-D and one 3-D image, after
checking the results equal. Not a test.

    PYTHONPATH=build/dev/python /usr/bin/python3 python/bench/bench_binary.py
"""

import numpy as np
import scipy.ndimage as scipy_ndimage
import skimage.measure
import skimage.morphology

import zvneighborhood
from bench_ndimage import best_time, start


def cases(rng):
    """(function name, case, our function, the peer's, image, keyword
    arguments, whether ours takes threads)."""
    blobs2 = scipy_ndimage.gaussian_filter(rng.random((1024, 1024)), 4) > 0.5
    blobs3 = scipy_ndimage.gaussian_filter(rng.random((96, 128, 128)), 2) > 0.5
    disk = np.hypot(*np.mgrid[-3:4, -3:4]) <= 3.0
    ball = np.sum(np.mgrid[-1:2, -1:2, -1:2] ** 2, axis=0) <= 2
    for name in ("binary_erosion", "binary_dilation", "binary_opening", "binary_closing"):
        ours, peer = getattr(zvneighborhood.ndimage, name), getattr(scipy_ndimage, name)
        yield name, "bool 1024x1024, disk r=3", ours, peer, blobs2, {"structure": disk}, True
        yield (name, "bool 1024x1024, cross, iterations=5", ours, peer, blobs2,
               {"iterations": 5}, True)
        yield name, "bool 96x128x128, ball r=1", ours, peer, blobs3, {"structure": ball}, True
    for name in ("binary_fill_holes", "binary_propagation"):
        ours, peer = getattr(zvneighborhood.ndimage, name), getattr(scipy_ndimage, name)
        extra = {"mask": blobs2} if name == "binary_propagation" else {}
        seed = blobs2 & (rng.random(blobs2.shape) < 0.001)
        image = seed if name == "binary_propagation" else blobs2
        yield name, "bool 1024x1024", ours, peer, image, extra, True
    for image, case in ((blobs2, "bool 1024x1024"), (blobs3, "bool 96x128x128")):
        yield ("label", case, zvneighborhood.ndimage.label, scipy_ndimage.label, image, {},
               True)
    values = rng.integers(0, 4, (1024, 1024)).astype(np.uint8)
    yield ("measure.label", "uint8 1024x1024 of 4 values", zvneighborhood.measure.label,
           skimage.measure.label, values, {}, True)
    mask = (scipy_ndimage.gaussian_filter(rng.random((512, 512)), 3) * 255).astype(np.uint8)
    seed = np.where(rng.random(mask.shape) < 0.01, mask, 0).astype(np.uint8)
    yield ("reconstruction", "uint8 512x512", zvneighborhood.morphology.reconstruction,
           skimage.morphology.reconstruction, seed, {"mask": mask}, False)


def same(expected, actual):
    if isinstance(expected, tuple):
        return expected[1] == actual[1] and np.array_equal(expected[0], actual[0])
    return expected.dtype == actual.dtype and np.array_equal(expected, actual)


def main():
    arguments = start(__doc__.splitlines()[0], "peer")
    rng = np.random.default_rng(7)
    for name, label, ours, peer, image, kwargs, threaded in cases(rng):
        if arguments.only and arguments.only not in name:
            continue
        identical = "yes" if same(peer(image, **kwargs), ours(image, **kwargs)) else "NO"
        peer_time = best_time(lambda: peer(image, **kwargs), arguments.repeats)
        single = best_time(lambda: ours(image, **kwargs), arguments.repeats)
        every = single
        if threaded:
            every = best_time(lambda: ours(image, **kwargs, threads=0), arguments.repeats)
        print(f"| {name} | {label} | {peer_time * 1e3:.1f} | {single * 1e3:.1f} "
              f"| {every * 1e3:.1f} | {peer_time / single:.1f}x / {peer_time / every:.1f}x "
              f"| {identical} |", flush=True)


if __name__ == "__main__":
    main()
