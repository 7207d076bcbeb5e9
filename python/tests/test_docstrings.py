"""The worked examples in the docstrings run and give what they show."""

import doctest
import importlib
import inspect

import numpy as np
import pytest

MODULES = ["zvneighborhood", "zvneighborhood._errors", "zvneighborhood._neighborhood",
           "zvneighborhood.ndimage", "zvneighborhood.ndimage._morphology",
           "zvneighborhood.ndimage._filters", "zvneighborhood.ndimage._binary",
           "zvneighborhood.ndimage._measurements", "zvneighborhood.ndimage._rank",
           "zvneighborhood.ndimage._label_statistics", "zvneighborhood.ndimage._label_groups",
           "zvneighborhood.measure._regionprops", "zvneighborhood.morphology._small_objects",
           "zvneighborhood.segmentation", "zvneighborhood.segmentation._relabel",
           "zvneighborhood.segmentation._clear_border", "zvneighborhood.segmentation._boundaries",
           "zvneighborhood.segmentation._pipeline", "zvneighborhood.segmentation._synthetic",
           "zvneighborhood.filters",
           "zvneighborhood.filters._otsu",
           "zvneighborhood.ndimage._lines", "zvneighborhood.ndimage._gaussian",
           "zvneighborhood.ndimage._derivatives",
           "zvneighborhood.measure", "zvneighborhood.measure._label",
           "zvneighborhood.measure._euler", "zvneighborhood.measure._region_objects",
           "zvneighborhood.segmentation._expand",
           "zvneighborhood.morphology", "zvneighborhood.morphology._reconstruction",
           "zvneighborhood.morphology._grey", "zvneighborhood.morphology._binary",
           "zvneighborhood.morphology._footprints",
           "zvneighborhood.cli", "zvneighborhood.cli.tool", "zvneighborhood.cli.footprints",
           "zvneighborhood.cli.execution", "zvneighborhood.cli.formats",
           "zvneighborhood.cli.formats.declared", "zvneighborhood.cli.reading",
           "zvneighborhood.cli.writing", "zvneighborhood.cli.destinations",
           "zvneighborhood.cli.limits", "zvneighborhood.cli.signals",
           "zvneighborhood.cli.statistics",
           "zvneighborhood.cli.commands", "zvneighborhood.cli.preview",
           "zvneighborhood.cli.progress", "zvneighborhood.cli.parser", "zvneighborhood.cli.chunked",
           "zvneighborhood.dask"]
PACKAGES = ["zvneighborhood", "zvneighborhood.ndimage", "zvneighborhood.measure",
            "zvneighborhood.morphology", "zvneighborhood.cli", "zvneighborhood.segmentation"]


@pytest.mark.parametrize("name", MODULES)
def test_examples(name):
    result = doctest.testmod(importlib.import_module(name), extraglobs={"np": np},
                             optionflags=doctest.ELLIPSIS)
    assert result.attempted > 0
    assert result.failed == 0


def _public_members(cls):
    for name, member in vars(cls).items():
        if not name.startswith("_") and (callable(member) or isinstance(member, property)):
            yield f"{cls.__name__}.{name}", getattr(cls, name)


@pytest.mark.parametrize("package", PACKAGES)
def test_every_export_shows_an_example(package):
    module = importlib.import_module(package)
    documented = []
    for name in module.__all__:
        value = getattr(module, name)
        if not (inspect.isfunction(value) or inspect.isclass(value)):
            continue
        documented.append((name, value))
        if inspect.isclass(value):
            documented.extend(_public_members(value))
    lacking = [name for name, value in documented if ">>>" not in (inspect.getdoc(value) or "")]
    assert lacking == []
