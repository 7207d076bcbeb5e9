"""Running a command on a dask cluster: the input read lazily (a zarr store
chunk by chunk, other formats whole and then chunked), the package's
zvneighborhood.dask form of the command's function, and a zarr output
written chunk by chunk from the workers, so that a volume stored in zarr
never has to fit in one process."""

import contextlib

from .errors import UsageError
from .formats import is_zarr, zarr_store
from .reading import decoded, declared, decoding, read_image


def _checked_address(scheduler):
    """Refuses an address no client could use, before a client is made
    (a client that fails half-made complains again as it is collected)."""
    import distributed
    from distributed.comm.addressing import parse_address, parse_host_port
    from distributed.comm.registry import get_backend

    try:
        scheme, location = parse_address(scheduler)
        get_backend(scheme)
        if scheme in ("tcp", "tls"):
            parse_host_port(location)
    except ValueError as error:
        raise UsageError(f"--scheduler {scheduler}: not a scheduler's address ({error})") from None
    credentials = distributed.Security().get_connection_args("client")
    if scheme == "tls" and credentials["ssl_context"] is None:
        raise UsageError(f"--scheduler {scheduler}: a tls:// scheduler needs TLS credentials in "
                         "dask's configuration (distributed.comm.tls)")


@contextlib.contextmanager
def cluster(workers, scheduler):
    """A client of the scheduler at ``scheduler``, or of a local cluster of
    ``workers`` worker processes started for the run."""
    import distributed

    if scheduler is not None:
        _checked_address(scheduler)
        try:
            # The wait is dask's distributed.comm.timeouts.connect (30 s by default).
            client = distributed.Client(scheduler)
        except (OSError, TimeoutError, ValueError, TypeError, ImportError) as error:
            raise UsageError(f"--scheduler {scheduler}: cannot reach it ({error})") from None
        with client:
            yield client
        return
    if workers < 1:
        raise UsageError(f"--dask-workers {workers}: give one worker or more")
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as local, \
            distributed.Client(local) as client:
        yield client


class DecodedChunks:
    """A zarr array whose chunk reads, on the workers, tell a decoder's
    failure in one line as the reader layer does."""

    def __init__(self, array, path):
        self.array, self.path = array, path
        self.shape, self.dtype, self.ndim = array.shape, array.dtype, array.ndim

    def __getitem__(self, key):
        with decoding(self.path, zarr_store.NAME):
            return self.array[key]


def read_chunked(path, limit):
    """The image at ``path`` as a dask array: a zarr store keeps its chunks.

    >>> import os, tempfile, numpy as np
    >>> path = os.path.join(tempfile.mkdtemp(), "ramp.npy")
    >>> np.save(path, np.arange(6).reshape(2, 3))
    >>> read_chunked(path, 2**30).sum().compute()
    15
    """
    import dask.array as da

    if is_zarr(path):
        with declared(path, limit) as found:
            array = decoded(path, found)
        return da.from_array(DecodedChunks(array, path), chunks=array.chunks, name=False)
    return da.from_array(read_image(path, limit))


def store(path, result, count):
    """Writes the dask array ``result`` to the zarr store at ``path`` from
    the workers, computing the lazy ``count`` (or None) in the same pass;
    returns the count."""
    import dask
    import dask.array as da

    stored = da.to_zarr(result, path, overwrite=True, compute=False)
    if count is None:
        dask.compute(stored)
        return None
    return dask.compute(stored, count)[1]
