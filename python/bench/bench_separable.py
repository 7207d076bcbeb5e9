"""Times the separable filters of zvneighborhood.ndimage beside
scipy.ndimage and, where its Python module cv2 is there (Debian's
python3-opencv; never a dependency), OpenCV, one thread each, after checking
that ours equal scipy's to the bit. Medians of rounds, in ns per pixel, with
the machine's load. Not a test.

    PYTHONPATH=build/release/python taskset -c 2 /usr/bin/python3 python/bench/bench_separable.py
"""

import argparse
import os
import time

import numpy as np
import scipy.ndimage as scipy_ndimage

import zvneighborhood.ndimage as ndimage

try:
    import cv2
    cv2.setNumThreads(1)
except ImportError:
    cv2 = None


def median_time(call, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return float(np.median(times))


def cases(rng):
    plane = rng.random((1000, 1200), dtype=np.float32)
    volume = rng.random((256, 256, 256), dtype=np.float32)
    bytes_ = rng.integers(0, 256, (1000, 1200), dtype=np.uint8)
    reflect = cv2.BORDER_REFLECT if cv2 else None
    yield ("gaussian_filter, float32 1000x1200, sigma 2", plane, {"sigma": 2.0},
           cv2 and (lambda: cv2.GaussianBlur(plane, (17, 17), 2.0, borderType=reflect)))
    yield ("gaussian_filter, float32 256^3, sigma 2", volume, {"sigma": 2.0}, None)
    for size in (3, 15, 127):
        yield (f"uniform_filter, float32 1000x1200, size {size}", plane, {"size": size},
               cv2 and (lambda size=size: cv2.blur(plane, (size, size), borderType=reflect)))
    yield ("sobel, float32 1000x1200", plane, {},
           cv2 and (lambda: cv2.Sobel(plane, -1, 1, 0, borderType=reflect)))
    yield ("prewitt, float32 1000x1200", plane, {}, None)
    yield ("laplace, float32 1000x1200", plane, {},
           cv2 and (lambda: cv2.Laplacian(plane, -1, borderType=reflect)))
    for size in (3, 15, 31, 63, 127):
        kernel = np.ones((size, size), np.uint8)
        yield (f"grey_dilation, uint8 1000x1200, box {size}", bytes_, {"size": size},
               cv2 and (lambda kernel=kernel: cv2.dilate(bytes_, kernel)))
    kernel = np.ones((127, 127), np.uint8)
    yield ("grey_dilation, float32 1000x1200, box 127", plane, {"size": 127},
           cv2 and (lambda: cv2.dilate(plane, kernel)))
    for label, weights in (("3x3", rng.random((3, 3))), ("7x7 disk", disk(3) * rng.random((7, 7)))):
        yield (f"correlate, float32 1000x1200, {label}", plane, {"weights": weights},
               cv2 and (lambda weights=weights: cv2.filter2D(
                   plane, -1, weights.astype(np.float32), borderType=reflect)))
    replicate = cv2.BORDER_REPLICATE if cv2 else None
    for size in (3, 7, 9, 16, 17, 31):
        yield (f"median_filter, float32 1000x1200, {size}x{size}", plane,
               {"size": size, "mode": "nearest"},
               cv2 and size <= 5 and (lambda size=size: cv2.medianBlur(plane, size)))
    for size in (15, 31):
        yield (f"median_filter, uint8 1000x1200, {size}x{size}", bytes_,
               {"size": size, "mode": "nearest"},
               cv2 and (lambda size=size: cv2.medianBlur(bytes_, size)))


def disk(radius):
    offsets = np.arange(-radius, radius + 1)
    return (offsets[:, None] ** 2 + offsets[None, :] ** 2 <= radius * radius).astype(float)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="", help="run only the cases whose label holds this")
    args = parser.parse_args()
    rng = np.random.default_rng(0)
    print(f"load average {os.getloadavg()[0]:.1f}, {args.rounds} rounds, medians, ns per pixel")
    print("| case | ours | scipy | scipy / ours | OpenCV | ours / OpenCV |")
    print("|---|---|---|---|---|---|")
    for label, image, kwargs, peer in cases(rng):
        if args.only not in label:
            continue
        name = label.split(",")[0]
        ours = getattr(ndimage, name)(image, **kwargs)
        theirs = getattr(scipy_ndimage, name)(image, **kwargs)
        assert ours.tobytes() == theirs.tobytes(), label
        ours_time = median_time(lambda: getattr(ndimage, name)(image, **kwargs), args.rounds)
        scipy_time = median_time(lambda: getattr(scipy_ndimage, name)(image, **kwargs),
                                 max(1, args.rounds // 2))
        per_pixel = 1e9 / image.size
        row = [label, f"{ours_time * per_pixel:.2f}", f"{scipy_time * per_pixel:.2f}",
               f"{scipy_time / ours_time:.1f}x"]
        if peer:
            peer_time = median_time(peer, args.rounds)
            row += [f"{peer_time * per_pixel:.2f}", f"{ours_time / peer_time:.2f}x"]
        else:
            row += ["", ""]
        print("| " + " | ".join(row) + " |", flush=True)
    print(f"load average after {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
