"""The worked examples in the docstrings run and give what they show."""

import doctest
import importlib

import numpy as np
import pytest

MODULES = ["zvneighborhood", "zvneighborhood._errors", "zvneighborhood._neighborhood",
           "zvneighborhood.ndimage", "zvneighborhood.ndimage._morphology",
           "zvneighborhood.ndimage._filters", "zvneighborhood.ndimage._binary",
           "zvneighborhood.ndimage._measurements",
           "zvneighborhood.measure", "zvneighborhood.measure._label",
           "zvneighborhood.morphology", "zvneighborhood.morphology._reconstruction",
           "zvneighborhood.ndimage._rank"]


@pytest.mark.parametrize("name", MODULES)
def test_examples(name):
    result = doctest.testmod(importlib.import_module(name), extraglobs={"np": np},
                             optionflags=doctest.ELLIPSIS)
    assert result.attempted > 0
    assert result.failed == 0
