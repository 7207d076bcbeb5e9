"""The whole-array functions the chunked forms run on each chunk, looked up
when called, so that a function this build lacks fails with a clear error."""

import importlib


def whole_array_function(module, name):
    function = getattr(importlib.import_module(f"zvneighborhood.{module}"), name, None)
    if function is None:
        raise NotImplementedError(f"zvneighborhood.{module}.{name} is not in this build, so "
                                  f"neither is its chunked form")
    return function
