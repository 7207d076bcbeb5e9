"""Writes the hostile-file corpus of zvnh into this folder: files that
declare more than they hold, corrupt and truncated ones, layouts of
another tool's making, and odd but sound layouts the tool must read. Each
is a few hundred bytes; test_cli_corpus.py runs the tool on every one.
Run it again after adding a file: /usr/bin/python3 make_corpus.py"""

import json
import os
import shutil
import struct
import zlib

import numpy as np
import tifffile
import zarr
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


def ramp(shape, dtype=np.uint8):
    return (np.arange(int(np.prod(shape))) % 251).astype(dtype).reshape(shape)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, rows):
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def npy_header(shape, descr="|u1"):
    """An .npy header alone, declaring ``shape``."""
    text = repr({"descr": descr, "fortran_order": False, "shape": shape})
    text += " " * (63 - (len(text) + 10) % 64) + "\n"
    return b"\x93NUMPY\x01\x00" + struct.pack("<H", len(text)) + text.encode()


def zarr_with(name, image, stored_chunks, **changes):
    """A zarr store of ``image``, its .zarray then edited as another writer
    (or an attacker) might have left it."""
    store = path(name)
    shutil.rmtree(store, ignore_errors=True)
    zarr.save_array(store, image, chunks=stored_chunks, compressor=zarr.Zlib(level=1))
    metadata_path = os.path.join(store, ".zarray")
    with open(metadata_path) as file:
        metadata = json.load(file)
    metadata.update(changes)
    with open(metadata_path, "w") as file:
        json.dump(metadata, file, indent=1, sort_keys=True)
    return store


def tiff_with_declared_size(name, height, width):
    """A tiled TIFF of one 16 x 16 tile whose tags declare height x width."""
    tifffile.imwrite(path(name), ramp((16, 16)), tile=(16, 16), compression="zlib",
                     photometric="minisblack")
    with tifffile.TiffFile(path(name)) as file:
        tags = file.pages[0].tags
        places = {code: tags[code].valueoffset for code in (256, 257)}
    with open(path(name), "r+b") as file:
        for code, extent in ((256, width), (257, height)):
            file.seek(places[code])
            file.write(struct.pack("<I", extent))


def hostile():
    green = np.zeros((4, 5, 3), np.uint8)
    green[..., 1] = 255
    tifffile.imwrite(path("rgb-green.tif"), green, photometric="rgb")
    with tifffile.TiffWriter(path("pages-of-two-sizes.tif")) as writer:
        writer.write(ramp((4, 5)), photometric="minisblack")
        writer.write(ramp((6, 7)), photometric="minisblack")
    tifffile.imwrite(path("deflate.tif"), ramp((32, 32)), compression="zlib",
                     photometric="minisblack")
    with tifffile.TiffFile(path("deflate.tif")) as file:
        start = file.pages[0].dataoffsets[0]
    whole = open(path("deflate.tif"), "rb").read()
    os.remove(path("deflate.tif"))
    corrupt = bytearray(whole)
    corrupt[start + 4:start + 40] = bytes(36)
    open(path("deflate-corrupt.tif"), "wb").write(corrupt)
    open(path("truncated.tif"), "wb").write(whole[:start + 20])
    tiff_with_declared_size("tiled-declares-40000x40000.tif", 40000, 40000)

    open(path("header-declares-1e12.npy"), "wb").write(npy_header((10**6, 10**6)))
    np.savez(path("archive.npz"), image=ramp((3, 3)))
    os.replace(path("archive.npz"), path("archive-saved-as.npy"))
    full = path("truncated.npy")
    np.save(full, ramp((8, 8)))
    open(full, "r+b").truncate(os.path.getsize(full) - 10)
    np.save(path("pickled.npy"), np.array([{"a": 1}, None], dtype=object), allow_pickle=True)

    open(path("bomb-declares-100000x100000.png"), "wb").write(png(100000, 100000, b"\x00" * 64))
    sound = png(8, 8, b"".join(b"\x00" + bytes(range(8)) for _ in range(8)))
    open(path("truncated.png"), "wb").write(sound[:len(sound) - 30])
    bad_crc = bytearray(sound)
    bad_crc[40] ^= 0xFF
    open(path("bad-crc.png"), "wb").write(bad_crc)
    Image.fromarray(np.zeros((4, 4, 3), np.uint8)).save(path("colour.png"))

    zarr_with("chunks-minus-one.zarr", ramp((4, 5)), (4, 2), chunks=[-1, 2])
    zarr_with("chunks-zero.zarr", ramp((4, 25)), (4, 25), chunks=[0, 25])
    zarr_with("declares-40000x40000.zarr", ramp((4, 4)), (4, 4), shape=[40000, 40000])
    zarr_with("chunk-declares-1e10.zarr", ramp((4, 4)), (4, 4), chunks=[100000, 100000])
    missing = zarr_with("chunk-missing-no-fill-value.zarr", ramp((4, 4)), (2, 2),
                        fill_value=None)
    os.remove(os.path.join(missing, "0.0"))
    corrupt_store = zarr_with("chunk-corrupt.zarr", ramp((4, 4)), (2, 2))
    open(os.path.join(corrupt_store, "1.1"), "wb").write(b"\x78\x9c not deflate at all")
    not_json = zarr_with("metadata-not-json.zarr", ramp((2, 2)), (2, 2))
    open(os.path.join(not_json, ".zarray"), "w").write("{ \"shape\": [2, 2")
    zarr_with("complex.zarr", ramp((2, 2)).astype(np.complex64), (2, 2))


def sound_layouts():
    image = ramp((6, 7), np.uint16)
    np.save(path("fortran-order.npy"), np.asfortranarray(image))
    np.save(path("big-endian.npy"), image.astype(">u2"))
    zarr_with("fortran-order.zarr", image, (4, 3), order="F")
    shutil.rmtree(path("nested-chunks.zarr"), ignore_errors=True)
    zarr.save_array(path("nested-chunks.zarr"), image, chunks=(4, 3), dimension_separator="/")
    zarr_with("chunks-beyond-shape.zarr", image, (10, 10))
    filled = zarr_with("chunk-missing-filled.zarr", image, (3, 4), fill_value=7)
    os.remove(os.path.join(filled, "1.0"))
    tifffile.imwrite(path("tiled.tif"), ramp((40, 24)), tile=(16, 16),
                     photometric="minisblack")
    tifffile.imwrite(path("stack-three-wide.tif"), ramp((4, 5, 3)), photometric="minisblack")
    Image.fromarray(ramp((5, 6), np.uint16)).save(path("sixteen-bit.png"))
    Image.fromarray(ramp((5, 6)) > 100).save(path("one-bit.png"))


if __name__ == "__main__":
    hostile()
    sound_layouts()
