"""The progress bar: on stderr, only when stderr is a terminal and the user
did not ask for quiet; redrawn twice a second, so that one long step still
shows its elapsed time (the pixel work releases the GIL)."""

import sys
import threading

REDRAW_SECONDS = 0.5


class _RedrawnBar:
    """A tqdm bar, with a thread that redraws it while the bar is open."""

    def __init__(self, bar):
        self._bar = bar
        self._closing = threading.Event()
        self._redraws = threading.Thread(target=self._redraw, daemon=True)

    def _redraw(self):
        while not self._closing.wait(REDRAW_SECONDS):
            self._bar.refresh()

    def __enter__(self):
        if not self._bar.disable:
            self._redraws.start()
        return self

    def __exit__(self, *exception):
        self._closing.set()
        if self._redraws.is_alive():
            self._redraws.join()
        self._bar.close()
        return False

    def update(self, steps):
        self._bar.update(steps)


def progress_bars(description, quiet):
    """A function that makes a bar from a total step count, for ``with``:
    shown on a terminal, silent otherwise.

    >>> with progress_bars("work", quiet=True)(3) as bar:
    ...     bar.update(3)
    """
    shown = not quiet and sys.stderr.isatty()

    def progress(total):
        from tqdm import tqdm

        return _RedrawnBar(tqdm(total=total, desc=description, unit="part", file=sys.stderr,
                                disable=not shown, leave=False))

    return progress
