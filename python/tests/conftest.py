"""Shared helpers: random images and reproducers that can be pasted."""

import zlib

import numpy as np
import pytest


def describe(value):
    """Source text that rebuilds value."""
    if isinstance(value, np.ndarray):
        return f"np.array({value.tolist()!r}, dtype=np.{value.dtype.name})"
    if isinstance(value, type):
        return f"np.{value.__name__}"
    return repr(value)


def reproducer(module, name, image, kwargs):
    arguments = ", ".join(f"{key}={describe(value)}" for key, value in kwargs.items())
    return f"{module}.{name}({describe(image)}, {arguments})"


def random_image(rng, shape, dtype):
    dtype = np.dtype(dtype)
    if dtype == np.bool_:
        return rng.random(shape) < 0.5
    if dtype.kind == "f":
        return (rng.random(shape) * 200 - 100).astype(dtype)
    info = np.iinfo(dtype)
    return rng.integers(max(info.min, -1000), min(info.max, 1000), shape, endpoint=True,
                        dtype=dtype)


@pytest.fixture
def rng(request):
    """A generator seeded by the test's name, so that each test sees its own
    cases and a rerun sees the same."""
    return np.random.default_rng(zlib.crc32(request.node.nodeid.encode()))


def pytest_configure(config):
    config.addinivalue_line("markers", "memory: repeats calls to watch the resident size")
