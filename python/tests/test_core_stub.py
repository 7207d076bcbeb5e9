"""The type stub of the compiled module (written at build time from its
signatures) and the package's py.typed marker are there, parse, and name
every public function and class of the module with its parameters."""

import ast
import inspect
import os
import pathlib
import re

import pytest

import zvneighborhood
from zvneighborhood import _core

STUB = pathlib.Path(_core.__file__).with_name("_core.pyi")


def test_the_package_says_it_is_typed():
    assert (pathlib.Path(zvneighborhood.__file__).parent / "py.typed").is_file()


@pytest.mark.skipif(not STUB.exists() and "asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="sanitized builds go without the stub")
def test_the_stub_names_every_function_with_its_parameters():
    tree = ast.parse(STUB.read_text())
    defined = {node.name: node for node in tree.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    for name, value in vars(_core).items():
        if name.startswith("__") or not (callable(value) or inspect.isclass(value)):
            continue
        assert name in defined, name
        if inspect.isclass(value):
            continue
        runtime = re.match(rf"{name}\((.*)\) ->", value.__doc__).group(1)
        parameters = [argument.arg for argument in defined[name].args.args]
        assert parameters == re.findall(r"(\w+):", runtime), name
