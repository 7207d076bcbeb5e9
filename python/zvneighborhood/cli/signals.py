"""The signals that end the tool: SIGTERM and SIGHUP raise Terminated in
the main thread, as SIGINT raises KeyboardInterrupt, so that an ending run
unwinds through the writer, which removes what it had not committed; and
while the writer renames its outputs into place, all three wait."""

import contextlib
import signal
import threading

ENDING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Terminated(BaseException):
    """SIGTERM or SIGHUP arrived; like KeyboardInterrupt, not an Exception."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def _raise_terminated(signum, frame):
    raise Terminated(signum)


@contextlib.contextmanager
def terminations_raised():
    """SIGTERM and SIGHUP raise Terminated inside the ``with`` (in the main
    thread; elsewhere Python takes no handlers and nothing changes).

    >>> import os
    >>> with terminations_raised():
    ...     os.kill(os.getpid(), signal.SIGTERM)
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.signals.Terminated: SIGTERM
    """
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    # A signal the caller set aside (nohup ignores SIGHUP) stays so.
    previous = {signum: signal.signal(signum, _raise_terminated)
                for signum in (signal.SIGTERM, signal.SIGHUP)
                if signal.getsignal(signum) == signal.SIG_DFL}
    try:
        yield
    finally:
        for signum, handler in previous.items():
            signal.signal(signum, handler)


@contextlib.contextmanager
def held_off():
    """The ending signals wait until the ``with`` is done, then arrive. The
    handlers record them meanwhile: a blocked mask would hold off only the
    calling thread's, and the process's other threads (the pixel work's
    pool, dask's) would still take them.

    >>> import os
    >>> try:
    ...     with held_off():
    ...         os.kill(os.getpid(), signal.SIGINT)
    ...         print("the with ends first")
    ... except KeyboardInterrupt:
    ...     print("then the interrupt arrives")
    the with ends first
    then the interrupt arrives
    """
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    arrived = []

    def record(signum, frame):
        arrived.append(signum)

    # Only handlers Python can put back; an ignored signal stays ignored.
    previous = {signum: signal.signal(signum, record) for signum in ENDING
                if signal.getsignal(signum) not in (signal.SIG_IGN, None)}
    try:
        yield
    finally:
        for signum, handler in previous.items():
            signal.signal(signum, handler)
        for signum in dict.fromkeys(arrived):
            signal.raise_signal(signum)
