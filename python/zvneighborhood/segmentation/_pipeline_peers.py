"""The same pipeline on scipy.ndimage and scikit-image, the reference the
demo, the benchmark and the differential tests compare segment against
(never called by segment itself)."""


class PeerToolkit:
    """scipy's and scikit-image's functions under the names the steps call."""

    def __init__(self):
        import scipy.ndimage as ndi
        import skimage.feature
        import skimage.filters
        import skimage.measure
        import skimage.morphology
        import skimage.segmentation

        self.gaussian_filter = ndi.gaussian_filter
        self.threshold_otsu = skimage.filters.threshold_otsu
        self.binary_opening = ndi.binary_opening
        self.binary_fill_holes = ndi.binary_fill_holes
        self.label = ndi.label
        self.remove_small_objects = skimage.morphology.remove_small_objects
        self.distance_transform_edt = ndi.distance_transform_edt
        self.peak_local_max = skimage.feature.peak_local_max
        self.watershed = skimage.segmentation.watershed
        self.regionprops_table = skimage.measure.regionprops_table
        self.generate_binary_structure = ndi.generate_binary_structure
