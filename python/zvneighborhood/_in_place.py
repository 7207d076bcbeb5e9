"""scikit-image 0.19's warning for its deprecated in_place arguments."""

import warnings

NOT_GIVEN = object()


def given_in_place(in_place, function_name, stacklevel=3):
    """in_place as a bool, warning as scikit-image does when the caller gave it."""
    if in_place is NOT_GIVEN:
        return False
    warnings.warn(f"in_place argument is deprecated and will be removed in version 1.0. To avoid this "
                  f"warning, please do not use the in_place argument. Please see {function_name} "
                  f"documentation for more details. Please use out argument instead.", FutureWarning,
                  stacklevel=stacklevel)
    return bool(in_place)
