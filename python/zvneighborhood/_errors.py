"""Errors raised through the core's error channel, one class per identifier."""


class NeighborhoodError(ValueError):
    """An error the core library raised, with its identifier and message.

    >>> import numpy as np, zvneighborhood
    >>> try:
    ...     zvneighborhood.check_domain(np.array([[0.0, 2.0]]))
    ... except zvneighborhood.NeighborhoodError as error:
    ...     print(error.identifier)
    images:neighborhood:invalidDomain
    """

    def __init__(self, identifier, message):
        super().__init__(f"{message} ({identifier})")
        self.identifier = identifier
        self.message = message


class DimMismatchError(NeighborhoodError):
    """A neighbor's number of offsets differs from the neighborhood's."""


class UnsupportedDataTypeError(NeighborhoodError, TypeError):
    """A domain array of a dtype the core does not read."""


class DomainMustBeRealDoubleArrayError(NeighborhoodError, TypeError):
    """A domain that is not a real float64 array."""


class DomainMustBeNonsparseError(NeighborhoodError, TypeError):
    """A domain in sparse storage."""


class InvalidScalarDomainError(NeighborhoodError):
    """A one-element domain outside 0, 1, 4, 6, 8, 18 and 26."""


class InvalidDomainError(NeighborhoodError):
    """A domain holding a value other than 0 and 1."""


_CLASSES = {
    "images:neighborhood:DimMismatch": DimMismatchError,
    "images:neighborhood:unsupportedDataType": UnsupportedDataTypeError,
    "images:neighborhood:domainMustBeRealDoubleArray": DomainMustBeRealDoubleArrayError,
    "images:neighborhood:domainMustBeNonsparse": DomainMustBeNonsparseError,
    "images:neighborhood:invalidScalarDomain": InvalidScalarDomainError,
    "images:neighborhood:invalidDomain": InvalidDomainError,
}


def error_for(identifier, message):
    """The exception to raise for a core error (called by the compiled module)."""
    return _CLASSES.get(identifier, NeighborhoodError)(identifier, message)
