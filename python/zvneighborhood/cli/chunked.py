"""Running a command on a dask cluster: the input read lazily (a zarr store
chunk by chunk, other formats whole and then chunked), the package's
zvneighborhood.dask form of the command's function, and a zarr output
written chunk by chunk from the workers, so that a volume stored in zarr
never has to fit in one process."""

import contextlib

from .errors import UsageError
from .image_io import is_zarr, open_zarr, read_image


@contextlib.contextmanager
def cluster(workers, scheduler):
    """A client of the scheduler at ``scheduler``, or of a local cluster of
    ``workers`` worker processes started for the run."""
    import distributed

    if scheduler is not None:
        try:
            # The wait is dask's distributed.comm.timeouts.connect (30 s by default).
            client = distributed.Client(scheduler)
        except (OSError, TimeoutError) as error:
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


def read_chunked(path):
    """The image at ``path`` as a dask array: a zarr store keeps its chunks.

    >>> import os, tempfile, numpy as np
    >>> path = os.path.join(tempfile.mkdtemp(), "ramp.npy")
    >>> np.save(path, np.arange(6).reshape(2, 3))
    >>> read_chunked(path).sum().compute()
    15
    """
    import dask.array as da

    if is_zarr(path):
        return da.from_zarr(open_zarr(path))
    return da.from_array(read_image(path))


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
