"""The one exception a user's mistake raises: main prints its text on one line."""


class UsageError(Exception):
    """A mistake in the command line or its files, told in one line."""
