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
    """A neighbor's number of offsets differs from the neighborhood's (the
    core raises it while building one; numpy's surface builds whole arrays).

    >>> error = error_for("images:neighborhood:DimMismatch", "Neighbor has 3 offsets.")
    >>> isinstance(error, DimMismatchError), error.message
    (True, 'Neighbor has 3 offsets.')
    """


class UnsupportedDataTypeError(NeighborhoodError, TypeError):
    """A domain array of a dtype the core does not read (numpy's surface
    converts domains first, so only the compiled module's callers meet it).

    >>> error = error_for("images:neighborhood:unsupportedDataType", "Bad type.")
    >>> isinstance(error, (UnsupportedDataTypeError, TypeError))
    True
    """


class DomainMustBeRealDoubleArrayError(NeighborhoodError, TypeError):
    """A domain that is not a real float64 array.

    >>> import numpy as np, zvneighborhood
    >>> zvneighborhood.check_domain(np.array([[0, 1]], np.int32))
    Traceback (most recent call last):
    ...
    zvneighborhood._errors.DomainMustBeRealDoubleArrayError: The neighborhood domain must be a real float64 array. (images:neighborhood:domainMustBeRealDoubleArray)
    """


class DomainMustBeNonsparseError(NeighborhoodError, TypeError):
    """A domain in sparse storage.

    >>> import scipy.sparse, zvneighborhood
    >>> zvneighborhood.check_domain(scipy.sparse.eye(3, format="csr"))
    Traceback (most recent call last):
    ...
    zvneighborhood._errors.DomainMustBeNonsparseError: The neighborhood domain must be a dense array, not sparse storage. (images:neighborhood:domainMustBeNonsparse)
    """


class InvalidScalarDomainError(NeighborhoodError):
    """A one-element domain outside 0, 1, 4, 6, 8, 18 and 26.

    >>> import numpy as np, zvneighborhood
    >>> zvneighborhood.check_domain(np.array(3.0))
    Traceback (most recent call last):
    ...
    zvneighborhood._errors.InvalidScalarDomainError: A scalar neighborhood domain must be 0, 1, 4, 6, 8, 18 or 26. (images:neighborhood:invalidScalarDomain)
    """


class InvalidDomainError(NeighborhoodError):
    """A domain holding a value other than 0 and 1.

    >>> import numpy as np, zvneighborhood
    >>> zvneighborhood.check_domain(np.array([[0.0, 2.0]]))
    Traceback (most recent call last):
    ...
    zvneighborhood._errors.InvalidDomainError: The neighborhood domain must contain only zeros and ones. (images:neighborhood:invalidDomain)
    """


_CLASSES = {
    "images:neighborhood:DimMismatch": DimMismatchError,
    "images:neighborhood:unsupportedDataType": UnsupportedDataTypeError,
    "images:neighborhood:domainMustBeRealDoubleArray": DomainMustBeRealDoubleArrayError,
    "images:neighborhood:domainMustBeNonsparse": DomainMustBeNonsparseError,
    "images:neighborhood:invalidScalarDomain": InvalidScalarDomainError,
    "images:neighborhood:invalidDomain": InvalidDomainError,
}


def error_for(identifier, message):
    """The exception to raise for a core error (called by the compiled module).

    >>> type(error_for("images:neighborhood:invalidDomain", "Zeros and ones.")).__name__
    'InvalidDomainError'
    >>> type(error_for("images:neighborhood:somethingElse", "New.")).__name__
    'NeighborhoodError'
    """
    return _CLASSES.get(identifier, NeighborhoodError)(identifier, message)
