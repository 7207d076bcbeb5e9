"""Writes the type stub of the compiled module zvneighborhood._core from the
signatures pybind11 puts at the head of each docstring, so that the stub
follows the bindings wherever they change. The build runs it after linking
the module: python3 make_core_stub.py OUTPUT.pyi (the package importable)."""

import ast
import inspect
import re
import sys

HEADER = '''"""Type stub of zvneighborhood._core, written by python/stubgen/make_core_stub.py from
the module's own signatures."""

import typing
from typing import Any, Callable, Dict, Iterator, List, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing
'''


def typed(text):
    """pybind11's rendering of types as a stub spells them."""
    text = text.replace("zvneighborhood._core.", "")
    text = re.sub(r"numpy\.ndarray\[([^\]]*)\]", r"numpy.typing.NDArray[\1]", text)
    text = re.sub(r"\bhandle\b", "Any", text)
    return re.sub(r"= <[^>]*>", "= ...", text)  # defaults shown as reprs


def signatures(name, doc):
    """The (parameters, result) of each overload that doc's head lists for name."""
    pattern = re.compile(rf"^(?:\d+\. )?{re.escape(name)}\((.*)\) -> (.*)$")
    found = [match.groups() for match in map(pattern.match, (doc or "").splitlines()) if match]
    return [(typed(parameters), typed(result)) for parameters, result in found]


def prose(doc):
    """doc without its signature lines, as a docstring literal."""
    lines = [line for line in (doc or "").splitlines()
             if not re.match(r"^(?:\d+\. )?\w*\(.*\) -> ", line)
             and line.strip() != "Overloaded function."]
    text = "\n".join(lines).strip().replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    return f'"""{text}"""' if text else "..."


def functions(name, doc, indent="", decorator=None):
    overloads = signatures(name, doc)
    lines = []
    for parameters, result in overloads:
        if len(overloads) > 1:
            lines.append(f"{indent}@typing.overload")
        if decorator:
            lines.append(f"{indent}@{decorator}")
        lines.append(f"{indent}def {name}({parameters}) -> {result}:")
        lines.append(f"{indent}    {prose(doc)}")
    return lines


def class_stub(name, cls):
    lines = [f"class {name}:", f"    {prose(cls.__doc__)}"]
    for member_name, member in vars(cls).items():
        if isinstance(member, staticmethod):
            lines += functions(member_name, getattr(cls, member_name).__doc__, "    ", "staticmethod")
        elif isinstance(member, property):
            found = signatures("", member.fget.__doc__) if member.fget else []
            result = found[0][1] if found else "Any"
            lines += ["    @property", f"    def {member_name}(self) -> {result}:",
                      f"        {prose(member.__doc__ or (member.fget and member.fget.__doc__))}"]
        elif callable(member):
            lines += functions(member_name, getattr(member, "__doc__", None), "    ")
    for member_name in getattr(cls, "__members__", {}):
        lines.append(f"    {member_name}: typing.ClassVar[{name}]")
    return lines


def stub(module):
    lines = [HEADER]
    for name, value in sorted(vars(module).items()):
        if name.startswith("__"):
            continue
        if inspect.isclass(value):
            lines += [""] + class_stub(name, value)
        elif callable(value):
            lines += [""] + functions(name, value.__doc__)
        else:
            lines.append(f"{name}: {type(value).__name__}")
    text = "\n".join(lines) + "\n"
    ast.parse(text)
    return text


if __name__ == "__main__":
    from zvneighborhood import _core

    with open(sys.argv[1], "w") as file:
        file.write(stub(_core))
