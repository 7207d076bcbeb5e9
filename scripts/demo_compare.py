"""Times the demo's operations in zvneighborhood beside scipy.ndimage and
scikit-image on the demo's images, and prints one row per operation: the
best of a few runs in milliseconds, and whether every peer's result equals
ours in values and dtype. Exits with status 1 when one does not."""

import os
import sys
import time

import numpy as np
import scipy.ndimage as scipy_ndimage
import skimage.filters
import skimage.measure
import skimage.morphology
import tifffile
from PIL import Image

from zvneighborhood.cli.commands import package_function, threads_keyword
from zvneighborhood.cli.errors import UsageError
from zvneighborhood.cli.footprints import parse_footprint

REPEATS = 3
PEERS = ("scipy", "skimage")


def best_ms(work):
    best, result = float("inf"), None
    for _ in range(REPEATS):
        start = time.perf_counter()
        result = work()
        best = min(best, time.perf_counter() - start)
    return best * 1000, result


def _filter(operation, image_name, image, footprint, name, skimage_work):
    """A row for a grey filter of scipy's name ``name``, beside scikit-image's."""
    return (operation, image_name, ("ndimage", name),
            lambda f, kw: f(image, footprint=footprint, **kw),
            {"scipy": lambda: getattr(scipy_ndimage, name)(image, footprint=footprint),
             "skimage": lambda: skimage_work(image, footprint)})


def _median(image, footprint):
    return skimage.filters.median(image, footprint, mode="reflect")


def cases(coins, seed, stack):
    """(operation, image, our function's module and name, our call given the
    function and its thread keyword, {peer: call})."""
    disk2, disk3 = parse_footprint("disk:2", 2), parse_footprint("disk:3", 2)
    ball1, ball2 = parse_footprint("ball:1", 3), parse_footprint("ball:2", 3)
    conn8, conn6, conn26 = (parse_footprint("conn:8", 2), parse_footprint("conn:6", 3),
                            parse_footprint("conn:26", 3))
    coins_mask, stack_mask = coins > 115, stack > 115
    return [
        _filter("dilate disk:3", "coins", coins, disk3, "grey_dilation",
                skimage.morphology.dilation),
        _filter("open disk:3", "coins", coins, disk3, "grey_opening", skimage.morphology.opening),
        _filter("median disk:2", "coins", coins, disk2, "median_filter", _median),
        ("fill holes", "coins > 115", ("ndimage", "binary_fill_holes"),
         lambda f, kw: f(coins_mask, **kw),
         {"scipy": lambda: scipy_ndimage.binary_fill_holes(coins_mask)}),
        ("label conn:8", "coins > 115", ("ndimage", "label"),
         lambda f, kw: f(coins_mask, structure=conn8, **kw)[0],
         {"scipy": lambda: scipy_ndimage.label(coins_mask, structure=conn8)[0],
          "skimage": lambda: skimage.measure.label(coins_mask, connectivity=2)}),
        ("reconstruct conn:8", "coins", ("morphology", "reconstruction"),
         lambda f, kw: f(seed, coins, footprint=conn8, **kw),
         {"skimage": lambda: skimage.morphology.reconstruction(seed, coins, footprint=conn8)}),
        _filter("median ball:1", "relief", stack, ball1, "median_filter", _median),
        _filter("close ball:2", "relief", stack, ball2, "grey_closing",
                skimage.morphology.closing),
        ("fill holes conn:6", "relief > 115", ("ndimage", "binary_fill_holes"),
         lambda f, kw: f(stack_mask, structure=conn6, **kw),
         {"scipy": lambda: scipy_ndimage.binary_fill_holes(stack_mask, structure=conn6)}),
        ("label conn:26", "relief > 115", ("ndimage", "label"),
         lambda f, kw: f(stack_mask, structure=conn26, **kw)[0],
         {"scipy": lambda: scipy_ndimage.label(stack_mask, structure=conn26)[0],
          "skimage": lambda: skimage.measure.label(stack_mask, connectivity=3)}),
    ]


def same(ours, theirs):
    theirs = np.asarray(theirs)
    return ours.dtype == theirs.dtype and np.array_equal(ours, theirs)


def main(folder):
    coins = np.asarray(Image.open(os.path.join(folder, "coins.png")))
    seed = np.asarray(Image.open(os.path.join(folder, "coins-seed.png")))
    stack = tifffile.imread(os.path.join(folder, "relief.tif"))
    cores = os.cpu_count()
    header = (f"{'operation':<20}{'image':<14}{'ours 1 thread':>14}{f'ours {cores} threads':>17}"
              f"{'scipy':>10}{'skimage':>10}  identical")
    print(header)
    print("-" * len(header))
    all_agree = True
    for operation, image, (module, name), call, peers in cases(coins, seed, stack):
        try:
            function = package_function(module, name)
        except UsageError as missing:
            print(f"{operation:<20}{image:<14}{'':>14}{'':>17}{'':>10}{'':>10}  ({missing})")
            all_agree = False
            continue
        single, result = best_ms(lambda: call(function, threads_keyword(function, 1)))
        threaded = threads_keyword(function, 0)
        every, _ = best_ms(lambda: call(function, threaded)) if threaded else (None, None)
        timings, agree = {}, True
        for peer, work in peers.items():
            timings[peer], theirs = best_ms(work)
            agree = agree and same(result, theirs)
        cells = "".join(f"{timings[p]:>10.2f}" if p in timings else f"{'-':>10}" for p in PEERS)
        every_cell = f"{every:>17.2f}" if every is not None else f"{'-':>17}"
        print(f"{operation:<20}{image:<14}{single:>14.2f}{every_cell}{cells}  "
              f"{'yes' if agree else 'NO'}")
        all_agree = all_agree and agree
    return 0 if all_agree else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
