#!/usr/bin/python3
"""Rewrites an abidw file so that it depends only on the library, not on where
it was built: translation unit paths relative to the source tree, and the
declarations of each translation unit and namespace in a fixed order (abidw
orders them by source path, which puts the tree's own before or after the
system headers depending on where the tree lies).
Usage: abi-canonical.py IN OUT SOURCE_ROOT"""
import sys
import xml.etree.ElementTree as ET

ORDERED_BY_NAME = {"abi-instr", "namespace-decl"}


def order_key(element):
    return (element.tag, element.get("name", ""), element.get("mangled-name", ""),
            element.get("id", ""), ET.tostring(element))


def canonicalize(element, root_prefix):
    for child in element:
        canonicalize(child, root_prefix)
    if element.tag == "abi-instr" and element.get("path", "").startswith(root_prefix):
        element.set("path", element.get("path")[len(root_prefix):])
    if element.tag in ORDERED_BY_NAME:
        element[:] = sorted(element, key=order_key)


def main():
    source, target, root = sys.argv[1:4]
    tree = ET.parse(source)
    canonicalize(tree.getroot(), root.rstrip("/") + "/")
    ET.indent(tree, "  ")
    tree.write(target, encoding="unicode")
    with open(target, "a") as out:
        out.write("\n")


if __name__ == "__main__":
    main()
