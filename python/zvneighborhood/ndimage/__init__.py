"""scipy.ndimage-compatible functions."""
