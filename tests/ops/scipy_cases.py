#!/usr/bin/python3
"""Makes the frozen scipy tables of tests/ops/*ScipyCasesTest.cpp: the expected
images of each hand case, computed by scipy.ndimage (Debian's python3-scipy
1.10 under /usr/bin/python3), written between `kCases[] = {` and its `};`.

    tests/ops/scipy_cases.py           rewrites the three tables in place
    tests/ops/scipy_cases.py --check   fails when a table differs from scipy's

Images are numpy's (C order); the grey cases' origins are written as this
library orders dimensions (numpy's reversed), the rank and binary cases' as
numpy's (their tests reverse them)."""

import pathlib
import re
import sys

import numpy as np
import scipy.ndimage as ndi

HERE = pathlib.Path(__file__).resolve().parent
MODES = ["reflect", "constant", "nearest", "mirror", "wrap"]


def join(values):
    return ", ".join(values)


def ints(values):
    return "{" + join(str(int(v)) for v in np.ravel(values)) + "}"


def floats(values):
    return "{" + join(repr(float(v)) for v in np.ravel(values)) + "}"


# Grey morphology and sums: ScipyCasesTest.cpp.
GREY_IMAGE = np.array([241, 160, 175, 229, 148, 198, 213, 57, 14, 76, 72, 223, 233, 1, 127, 210, 33,
                       204, 30, 119], np.uint8).reshape(4, 5)
GREY_MASK = np.array([1, 0, 1, 1, 1, 0], bool).reshape(2, 3)
GREY_STRUCTURE = np.array([3.5, -40.0, 7.0, 120.0, 0.0, -2.25]).reshape(2, 3)
GREY_WEIGHTS = np.array([0.5, 0.0, -1.25, 2.0, 1.0, 0.125]).reshape(2, 3)
GREY_CVAL = 77.0


def grey_case(operation, mode, origin):
    """origin is numpy's."""
    flat = dict(footprint=GREY_MASK, mode=mode, cval=GREY_CVAL, origin=origin)
    sums = dict(weights=GREY_WEIGHTS, mode=mode, cval=GREY_CVAL, origin=origin)
    image = GREY_IMAGE
    calls = {
        "greyErosion": lambda: ndi.grey_erosion(image, **flat),
        "greyDilation": lambda: ndi.grey_dilation(image, **flat),
        "greyErosionValues": lambda: ndi.grey_erosion(image, structure=GREY_STRUCTURE, **flat),
        "greyDilationValues": lambda: ndi.grey_dilation(image, structure=GREY_STRUCTURE, **flat),
        "greyOpening": lambda: ndi.grey_opening(image, **flat),
        "greyClosing": lambda: ndi.grey_closing(image, **flat),
        "whiteTopHat": lambda: ndi.white_tophat(image, **flat),
        "blackTopHat": lambda: ndi.black_tophat(image, **flat),
        "morphologicalGradient": lambda: ndi.morphological_gradient(image, **flat),
        "correlate": lambda: ndi.correlate(image.astype(np.float64), **sums),
        "convolve": lambda: ndi.convolve(image.astype(np.float64), **sums),
        "correlateUint8": lambda: ndi.correlate(image, **sums),
    }
    return calls[operation]()


def grey_table():
    lines = []
    for origin in [(0, 0), (0, -1), (-1, 1)]:
        for mode in MODES:
            for operation in ["greyErosion", "greyDilation", "greyErosionValues",
                              "greyDilationValues", "greyOpening", "greyClosing", "whiteTopHat",
                              "blackTopHat", "morphologicalGradient", "correlate", "convolve",
                              "correlateUint8"]:
                result = grey_case(operation, mode, origin)
                values = floats(result) if result.dtype.kind == "f" else ints(result)
                lines.append(f'    {{"{operation}", BoundaryMode::{mode}, '
                             f'{ints(origin[::-1])}, {values}}},')
    return lines


# Rank filters: RankScipyCasesTest.cpp. The images, by dtype and numpy shape.
RANK_IMAGES = {
    ("uint8", (5, 8)): [
        95.0, 105.0, 182.0, 236.0, 24.0, 17.0, 63.0, 110.0, 41.0, 132.0, 138.0, 243.0, 190.0, 64.0,
        201.0, 206.0, 174.0, 173.0, 79.0, 183.0, 34.0, 161.0, 235.0, 248.0, 76.0, 85.0, 158.0,
        101.0, 187.0, 51.0, 43.0, 12.0, 120.0, 54.0, 76.0, 234.0, 208.0, 215.0, 151.0, 28.0],
    ("int16", (5, 8)): [
        148.0, 62.0, 245.0, -13.0, -197.0, 56.0, -27.0, 95.0, -75.0, -117.0, -225.0, 276.0, 153.0,
        -21.0, -160.0, 76.0, -53.0, 81.0, -246.0, -190.0, 140.0, -263.0, 106.0, -54.0, -299.0,
        158.0, 119.0, 189.0, 237.0, 137.0, 204.0, -233.0, 251.0, 248.0, 116.0, 181.0, 144.0, 226.0,
        233.0, 13.0],
    ("float32", (5, 8)): [
        7.75, 10.25, -5.25, -11.5, -8.25, -11.75, -1.75, -12.0, -6.25, -6.25, 5.0, -6.5, 11.0, -8.0,
        11.75, 1.5, -6.5, -11.75, -5.0, 2.25, -10.0, -8.5, -9.75, 4.25, -10.5, -12.0, -1.25, -4.75,
        1.75, 10.75, 8.75, 0.75, 3.5, 7.75, -1.75, 3.75, -7.25, 2.75, -6.75, -7.75],
    ("float64", (4, 9)): [
        3.25, 0.875, -1.625, -5.875, -3.375, 3.75, -0.5, 5.75, 5.0, 4.375, -6.125, -5.625, 0.875,
        -2.125, 4.25, -2.375, -4.375, -4.875, -2.5, 1.5, -4.75, 3.625, -2.5, -2.375, 2.0, 4.5,
        -0.875, 3.625, -2.5, -4.75, 4.0, 3.25, 3.125, 4.75, -0.125, -3.875],
    ("uint16", (5, 30)): [
        38340.0, 37594.0, 25299.0, 41861.0, 17246.0, 39933.0, 52022.0, 6307.0, 29731.0, 43331.0,
        3356.0, 41415.0, 59809.0, 53994.0, 44921.0, 52659.0, 23703.0, 21441.0, 5477.0, 47320.0,
        20604.0, 56837.0, 30536.0, 58520.0, 9058.0, 10584.0, 22736.0, 1749.0, 32233.0, 42651.0,
        43361.0, 14069.0, 10763.0, 36943.0, 41486.0, 61918.0, 58706.0, 24859.0, 10597.0, 16565.0,
        57773.0, 29917.0, 65068.0, 43073.0, 39001.0, 6625.0, 38713.0, 24942.0, 55292.0, 8763.0,
        12582.0, 43414.0, 44588.0, 54431.0, 34383.0, 24697.0, 20052.0, 24361.0, 43443.0, 35358.0,
        19397.0, 14094.0, 46579.0, 16214.0, 13690.0, 21617.0, 55942.0, 29977.0, 38972.0, 5343.0,
        22577.0, 49331.0, 50649.0, 37948.0, 57428.0, 19640.0, 10777.0, 5082.0, 13076.0, 50015.0,
        59243.0, 8590.0, 32888.0, 8729.0, 55356.0, 8564.0, 41979.0, 5325.0, 48377.0, 59401.0,
        47948.0, 17645.0, 55173.0, 20080.0, 49398.0, 54578.0, 31808.0, 40627.0, 56038.0, 12264.0,
        1285.0, 28495.0, 11883.0, 57928.0, 56802.0, 24600.0, 20237.0, 46588.0, 29708.0, 6344.0,
        43420.0, 47665.0, 4594.0, 50886.0, 34985.0, 54117.0, 55708.0, 44184.0, 21851.0, 24296.0,
        47458.0, 4208.0, 15139.0, 33998.0, 61786.0, 49640.0, 53448.0, 12506.0, 18371.0, 17448.0,
        49121.0, 35135.0, 13836.0, 49042.0, 41827.0, 58758.0, 36612.0, 8240.0, 58232.0, 12076.0,
        3601.0, 52398.0, 29534.0, 42239.0, 8498.0, 47249.0, 26562.0, 65324.0, 41678.0, 61550.0],
    ("int32", (4, 20)): [
        585.0, 686.0, -825.0, 554.0, 206.0, -210.0, -376.0, 282.0, -605.0, -632.0, 748.0, 518.0,
        181.0, 515.0, -356.0, 442.0, -589.0, -111.0, -706.0, -244.0, -320.0, -161.0, -48.0, -934.0,
        -316.0, 688.0, -134.0, 84.0, -795.0, -225.0, 939.0, 96.0, -960.0, 443.0, 539.0, -238.0,
        -937.0, 661.0, -496.0, 838.0, -274.0, -226.0, 586.0, -725.0, -941.0, 520.0, 851.0, 985.0,
        -743.0, -705.0, -323.0, 425.0, 824.0, 650.0, -252.0, 841.0, -488.0, -754.0, -131.0, -817.0,
        357.0, 975.0, -786.0, -767.0, -643.0, -647.0, 69.0, 149.0, 901.0, -108.0, 853.0, 500.0,
        709.0, -619.0, -92.0, 828.0, 502.0, -566.0, 691.0, 538.0],
}

# (filter, rank or percentile, dtype, numpy shape, footprint shape, footprint,
# numpy origin, mode, cval); a string is a comment line of the table.
RANK_CASES = [
    ("median", 0.0, "uint8", (5, 8), (3, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1], (0, 0), "reflect", 0.0),
    ("median", 0.0, "uint8", (5, 8), (3, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1], (1, -1), "constant", 7.0),
    ("rank", 3.0, "uint8", (5, 8), (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), "constant", 300.0),
    ("rank", 3.0, "uint8", (5, 8), (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), "constant", -1.0),
    ("percentile", 30.0, "int16", (5, 8), (2, 3), [1, 0, 1, 1, 1, 0], (0, -1), "mirror", 0.0),
    ("rank", -2.0, "float32", (5, 8), (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), "wrap", 0.0),
    ("percentile", -30.0, "float64", (4, 9), (4, 4), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1], (-1, 1), "nearest", 0.0),
    ("percentile", 50.5, "float64", (4, 9), (4, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], (0, 0),
     "constant", 2.5),
    ("median", 0.0, "uint16", (5, 30), (7, 7), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1], (0, 0), "reflect", 0.0),
    ("percentile", 80.0, "uint16", (5, 30), (5, 5), [0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 0, 1, 1, 1, 0], (0, 2), "mirror", 0.0),
    ("median", 0.0, "int32", (4, 20), (8, 8), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], (0, 0), "reflect", 0.0),
    ("rank", 5.0, "int32", (4, 20), (2, 7), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], (0, -3),
     "wrap", 0.0),
    'The lowest and highest ranks of full footprints: cval compared unconverted.',
    ("rank", 0.0, "uint8", (5, 8), (3, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1], (0, 0), "constant", -1.0),
    ("rank", -1.0, "uint8", (5, 8), (3, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1], (1, 0), "constant", 300.0),
    ("percentile", 100.0, "int16", (5, 8), (2, 3), [1, 1, 1, 1, 1, 1], (0, -1), "constant",
     1000000.0),
    ("rank", 0.0, "uint8", (5, 8), (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), "constant", -1.0),
    ("rank", 0.0, "float32", (5, 8), (3, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1], (0, 0), "constant",
     1e+300),
]


# Binary morphology: BinaryScipyCasesTest.cpp. Images (and masks) with their numpy shape.
BINARY_A = ((6, 7), [0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1,
    1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0])
BINARY_B = ((6, 7), [1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1,
    1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0])
BINARY_C = ((4, 5, 3), [1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1,
    1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1,
    1, 0, 0])
BINARY_D = ((6, 7), [0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0])
BINARY_E = ((6, 7), [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1,
    1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0])

# (operation, image, structure shape, structure, numpy origin, iterations,
# border value, mask or None).
BINARY_CASES = [
    ("dilation", BINARY_A, (2, 3), [1, 0, 1, 1, 1, 0], (0, -1), 1, False, None),
    ("dilation", BINARY_A, (4, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], (-1, 1), 2, True,
     BINARY_B),
    ("erosion", BINARY_A, (2, 3), [1, 0, 1, 1, 1, 0], (0, 1), 1, True, None),
    ("erosion", BINARY_A, (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), -1, True, BINARY_B),
    ("erosion", BINARY_A, (3, 3), [1, 0, 0, 0, 0, 1, 0, 1, 0], (0, 0), 3, True, None),
    ("dilation", BINARY_A, (3, 3), [1, 0, 0, 0, 0, 1, 0, 1, 0], (1, -1), 2, False, BINARY_B),
    ("opening", BINARY_C, (3, 3, 3), [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0,
     0, 1, 0, 0, 0, 0], (0, 0, 0), 2, False, None),
    ("closing", BINARY_C, (3, 3, 3), [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0,
     0, 1, 0, 0, 0, 0], (0, 0, 0), 1, False, None),
    ("opening", BINARY_A, (4, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], (0, -1), 1, True, BINARY_B),
    ("closing", BINARY_A, (2, 3), [1, 0, 1, 1, 1, 0], (-1, 0), 2, True, BINARY_B),
    ("propagation", BINARY_D, (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), -1, False, BINARY_B),
    ("fillHoles", BINARY_E, (3, 3), [0, 1, 0, 1, 1, 1, 0, 1, 0], (0, 0), -1, False, None),
    ("fillHoles", BINARY_E, (2, 2), [1, 1, 1, 1], (-1, 0), -1, False, None),
    ("fillHoles", BINARY_E, (3, 3), [1, 1, 1, 1, 1, 1, 1, 1, 1], (0, 0), -1, False, None),
]


def rank_table():
    lines = []
    for case in RANK_CASES:
        if isinstance(case, str):
            lines.append("    // " + case)
            continue
        name, value, dtype, shape, footprint_shape, footprint, origin, mode, cval = case
        image = np.array(RANK_IMAGES[(dtype, shape)], dtype).reshape(shape)
        mask = np.array(footprint, bool).reshape(footprint_shape)
        common = dict(footprint=mask, mode=mode, cval=cval, origin=origin)
        if name == "median":
            result = ndi.median_filter(image, **common)
        elif name == "rank":
            result = ndi.rank_filter(image, rank=int(value), **common)
        else:
            result = ndi.percentile_filter(image, percentile=value, **common)
        lines.append(f'    {{"{name}", {value!r}, ElementType::{dtype}, {ints(shape)}, '
                     f'{floats(image)}, {ints(footprint_shape)}, {ints(footprint)}, '
                     f'{ints(origin)}, BoundaryMode::{mode}, {cval!r}, {floats(result)}}},')
    return lines


def binary_table():
    lines = []
    for operation, image, structure_shape, structure, origin, iterations, border, mask in \
            BINARY_CASES:
        shape, values = image
        input = np.array(values, bool).reshape(shape)
        footprint = np.array(structure, bool).reshape(structure_shape)
        where = None if mask is None else np.array(mask[1], bool).reshape(shape)
        if operation in ("erosion", "dilation"):
            function = ndi.binary_erosion if operation == "erosion" else ndi.binary_dilation
            result = function(input, footprint, iterations, where, border_value=border,
                              origin=origin)
        elif operation in ("opening", "closing"):
            function = ndi.binary_opening if operation == "opening" else ndi.binary_closing
            result = function(input, footprint, iterations, origin=origin, mask=where,
                              border_value=border)
        elif operation == "propagation":
            result = ndi.binary_propagation(input, footprint, where, border_value=border,
                                            origin=origin)
        else:
            result = ndi.binary_fill_holes(input, footprint, origin=origin)
        lines.append(f'    {{"{operation}", {ints(shape)}, {ints(values)}, '
                     f'{ints(structure_shape)}, {ints(structure)}, {ints(origin)}, {iterations}, '
                     f'{str(border).lower()}, {ints(mask[1]) if mask else "{}"}, '
                     f'{ints(result)}}},')
    return lines


TABLES = [("ScipyCasesTest.cpp", "ScipyCase", grey_table),
          ("RankScipyCasesTest.cpp", "ScipyRankCase", rank_table),
          ("BinaryScipyCasesTest.cpp", "ScipyBinaryCase", binary_table)]


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for file_name, type_name, table in TABLES:
        path = HERE / file_name
        text = path.read_text()
        start = f"const {type_name} kCases[] = {{\n"
        begin = text.index(start) + len(start)
        end = text.index("\n};\n", begin)
        new = "\n".join(table())
        if text[begin:end] == new:
            continue
        stale.append(file_name)
        if not check:
            path.write_text(text[:begin] + new + text[end:])
    if check and stale:
        sys.exit("scipy's results differ from the tables of " + ", ".join(stale))
    for file_name in stale:
        print("rewrote", file_name)


if __name__ == "__main__":
    main()
