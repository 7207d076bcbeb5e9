"""The progress bar: on stderr, only when stderr is a terminal and the user
did not ask for quiet."""

import sys


def progress_bars(description, quiet):
    """A function that makes a bar from a total step count: a tqdm bar,
    disabled when it is not to be shown.

    >>> with progress_bars("work", quiet=True)(3) as bar:
    ...     bar.update(3)
    """
    shown = not quiet and sys.stderr.isatty()

    def progress(total):
        from tqdm import tqdm

        return tqdm(total=total, desc=description, unit="part", file=sys.stderr,
                    disable=not shown, leave=False)

    return progress
