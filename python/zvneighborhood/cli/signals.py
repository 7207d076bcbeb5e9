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
    """The ending signals wait until the ``with`` is done, then arrive.

    >>> with held_off():
    ...     signal.SIGINT in signal.pthread_sigmask(signal.SIG_BLOCK, [])
    True
    """
    blocked = signal.pthread_sigmask(signal.SIG_BLOCK, ENDING)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, blocked)
