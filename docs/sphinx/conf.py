"""Sphinx settings of the Python package's site. scripts/docs.sh lays the
pages out beside the README (the guide) and the demo's pictures, and builds
them with warnings as errors against the package of a build tree."""

import importlib
import pkgutil

import zvneighborhood

project = "zvneighborhood"
release = version = zvneighborhood.__version__
extensions = ["sphinx.ext.autodoc", "myst_parser"]
myst_heading_anchors = 3  # the README's links to its own sections
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
exclude_patterns = ["_build"]
html_theme = "alabaster"


def public_modules():
    """Every public module of the package (no part of its name private),
    found by walking it, so that a new module needs no line here."""
    yield zvneighborhood.__name__
    for module in pkgutil.walk_packages(zvneighborhood.__path__, "zvneighborhood."):
        if not any(part.startswith("_") for part in module.name.split(".")):
            yield module.name


def own_members(module, documented):
    """The names of the functions and classes that module exports (its
    __all__, or its public names) and defines, itself or in its submodules,
    less those of objects an earlier module has documented."""
    names = getattr(module, "__all__", None) or [
        name for name in vars(module) if not name.startswith("_")]
    members = []
    for name in names:
        value = getattr(module, name)
        home = getattr(value, "__module__", "") or ""
        defined_here = home == module.__name__ or home.startswith(module.__name__ + ".")
        if callable(value) and defined_here and id(value) not in documented:
            documented.add(id(value))
            members.append(name)
    return members


def api_page():
    lines = ["API", "===", "",
             "Every public module of the package, from its docstrings.", ""]
    documented = set()
    for name in public_modules():
        members = own_members(importlib.import_module(name), documented)
        lines += [name, "-" * len(name), "", f".. automodule:: {name}"]
        if members:
            lines.append(f"   :members: {', '.join(members)}")
        lines.append("")
    return "\n".join(lines)


def write_api_page(app, docname, source):
    if docname == "api":
        source[0] = api_page()


def setup(app):
    app.connect("source-read", write_api_page)
