"""The one writer: every output of the tool (a result in any format, a zarr
store, a preview figure) is written to a temporary file or folder beside its
destination, synced to the disk, and renamed into place only when the whole
run has succeeded. A failure, Ctrl-C or SIGTERM removes the temporaries and
leaves every destination as it was; a full disk says so."""

import contextlib
import errno
import os
import shutil
import tempfile

from .errors import UsageError
from .formats import format_of, is_zarr
from .signals import held_off

_DISK_FULL = (errno.ENOSPC, errno.EDQUOT)


def write_failure(destination, error):
    """The one line for an OSError writing ``destination``."""
    if error.errno in _DISK_FULL:
        return f"{destination}: the disk is full ({error.strerror}); nothing was written there"
    return f"{destination}: {error.strerror or error}"


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _permit(temporary, target, folder):
    """The permissions the destination has, or a new file's."""
    try:
        mode = os.stat(target).st_mode & 0o7777
    except FileNotFoundError:
        mode = (0o777 if folder else 0o666) & ~_umask()
    os.chmod(temporary, mode)


def _fsync(path):
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def _sync(path):
    if os.path.isdir(path):
        for folder, _, files in os.walk(path, topdown=False):
            for name in files:
                _fsync(os.path.join(folder, name))
            _fsync(folder)
    else:
        _fsync(path)


def _remove(path):
    with contextlib.suppress(FileNotFoundError):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)


def _replace(temporary, target):
    """Renames ``temporary`` to ``target``; a folder in the way (a zarr
    store the tool may replace) is moved aside first, and back on failure."""
    if not (os.path.isdir(temporary) and os.path.lexists(target)):
        os.replace(temporary, target)
        return
    aside = f"{temporary}.replaced"
    os.rename(target, aside)
    try:
        os.rename(temporary, target)
    except BaseException:
        os.rename(aside, target)
        raise
    shutil.rmtree(aside, ignore_errors=True)


class PendingOutputs:
    """The outputs of one run: each written to a temporary beside it, all
    renamed into place by commit, all removed when the ``with`` ends first.

    >>> import os, tempfile
    >>> folder = tempfile.mkdtemp()
    >>> with PendingOutputs() as pending:
    ...     with pending.writing(os.path.join(folder, "out.txt")) as temporary:
    ...         _ = open(temporary, "w").write("done")
    ...     os.listdir(folder) != ["out.txt"]
    True
    >>> with PendingOutputs() as pending:
    ...     with pending.writing(os.path.join(folder, "out.txt")) as temporary:
    ...         _ = open(temporary, "w").write("done")
    ...     pending.commit()
    >>> os.listdir(folder), open(os.path.join(folder, "out.txt")).read()
    (['out.txt'], 'done')
    """

    def __init__(self):
        self._pending = []

    def __enter__(self):
        return self

    def __exit__(self, *raised):
        self.discard()
        return False

    @contextlib.contextmanager
    def writing(self, destination, folder=False):
        """A temporary path beside ``destination`` (a folder when asked) for
        the ``with`` to write; synced and kept for commit when the ``with``
        succeeds, removed when it fails. A symbolic link's target is what
        gets replaced, not the link."""
        target = os.path.realpath(destination)
        parent, name = os.path.split(target)
        affixes = dict(dir=parent, prefix=f".{name}.",
                       suffix=f".partial{os.path.splitext(name)[1]}")
        try:
            if folder:
                temporary = tempfile.mkdtemp(**affixes)
            else:
                descriptor, temporary = tempfile.mkstemp(**affixes)
                os.close(descriptor)
        except OSError as error:
            raise UsageError(write_failure(destination, error)) from None
        try:
            yield temporary
            _permit(temporary, target, folder)
            _sync(temporary)
        except BaseException as raised:
            _remove(temporary)
            # An OSError without errno is a lost connection's, told by the caller.
            if isinstance(raised, OSError) and raised.errno is not None:
                raise UsageError(write_failure(destination, raised)) from None
            raise
        self._pending.append((temporary, target, destination))

    def commit(self):
        """Renames every output into place, with Ctrl-C and SIGTERM held
        off until all are there."""
        with held_off():
            while self._pending:
                temporary, target, destination = self._pending[0]
                try:
                    _replace(temporary, target)
                except OSError as error:
                    raise UsageError(write_failure(destination, error)) from None
                self._pending.pop(0)
                with contextlib.suppress(OSError):
                    _fsync(os.path.dirname(target))

    def discard(self):
        while self._pending:
            _remove(self._pending.pop()[0])


def write_into(pending, path, image):
    """Writes ``image`` for ``pending`` to commit at ``path``, in the format
    its extension names."""
    with pending.writing(path, folder=is_zarr(path)) as temporary:
        format_of(path).write(temporary, image, path)


def write_image(path, image):
    """Writes ``image`` to ``path`` at once, in the format its extension names.

    >>> import os, tempfile
    >>> from zvneighborhood.cli.reading import read_image
    >>> path = os.path.join(tempfile.mkdtemp(), "stack.tif")
    >>> write_image(path, np.arange(24, dtype=np.uint16).reshape(2, 3, 4))
    >>> read_image(path).shape, read_image(path).dtype
    ((2, 3, 4), dtype('uint16'))
    """
    with PendingOutputs() as pending:
        write_into(pending, path, image)
        pending.commit()
