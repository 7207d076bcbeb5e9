"""Keyword names that scikit-image 0.19 has renamed but still accepts, with its
FutureWarning (``selem``, the old name of ``footprint``)."""

import functools
import warnings


def renamed_keywords(renamed, removed_version):
    """Decorates a function so that each old keyword of ``renamed`` (old name
    to new name) is passed on under its new name, with scikit-image's
    FutureWarning, raised at the caller's line."""
    def decorate(function):
        @functools.wraps(function)
        def accepting_old_names(*args, **kwargs):
            for old, new in renamed.items():
                if old in kwargs:
                    warnings.warn(f"`{old}` is a deprecated argument name for "
                                  f"`{function.__name__}`. It will be removed in version "
                                  f"{removed_version}. Please use `{new}` instead.",
                                  FutureWarning, stacklevel=2)
                    kwargs[new] = kwargs.pop(old)
            return function(*args, **kwargs)
        return accepting_old_names
    return decorate


#: The footprint's old name in every morphology function of scikit-image 0.19.
selem_renamed = renamed_keywords({"selem": "footprint"}, "1.0")
