"""Complex sums from real ones, as scipy.ndimage 1.10 makes its complex
correlations: (a + ib) * (c + id) = ac - bd + i(ad + bc)."""

import numpy as np


def via_real_components(real_sum, input, weights, output, cval):
    """real_sum(part, part_weights, part_output, part_cval) over the real and
    imaginary parts into output (complex); part_output None asks for a new
    array."""
    if input.dtype.kind == "c" and weights.dtype.kind == "c":
        real_sum(input.real, weights.real, output.real, np.real(cval))
        output.real -= real_sum(input.imag, weights.imag, None, np.imag(cval))
        real_sum(input.real, weights.imag, output.imag, np.real(cval))
        output.imag += real_sum(input.imag, weights.real, None, np.imag(cval))
    elif input.dtype.kind == "c":
        real_sum(input.real, weights, output.real, np.real(cval))
        real_sum(input.imag, weights, output.imag, np.imag(cval))
    else:
        if np.iscomplexobj(cval):
            raise ValueError("Cannot provide a complex-valued cval when the input is real.")
        real_sum(input, weights.real, output.real, cval)
        real_sum(input, weights.imag, output.imag, cval)
    return output
