"""segment against the same pipeline on scipy 1.10 and scikit-image 0.19:
equal labels and thresholds, measurements within the measurements'
tolerance, on coins and small 2-D and 3-D synthetic nuclei."""

import numpy as np
import pytest
import skimage.data

from zvneighborhood.segmentation import SegmentationSettings, _pipeline, segment
from zvneighborhood.segmentation._pipeline_peers import PeerToolkit
from zvneighborhood.segmentation._synthetic import nuclei


CASES = [
    ("coins", lambda: skimage.data.coins(), SegmentationSettings(sigma=2, min_size=100,
                                                                 min_distance=10)),
    ("2-D nuclei", lambda: nuclei((90, 110), 25, 8, 1), SegmentationSettings()),
    ("2-D given threshold, 8-connected", lambda: nuclei((60, 70), 12, 7, 2),
     SegmentationSettings(threshold=90, connectivity=2, opening=2, watershed_line=True,
                          min_distance=3)),
    ("3-D nuclei", lambda: nuclei((30, 34, 36), 14, 6, 3), SegmentationSettings(min_distance=3)),
    ("3-D 26-connected, compact", lambda: nuclei((24, 26, 28), 10, 5, 4),
     SegmentationSettings(connectivity=3, compactness=0.01, fill_holes=False, min_size=10,
                          exclude_border=True, min_distance=2)),
    ("nothing above the threshold", lambda: nuclei((20, 20), 3, 4, 5),
     SegmentationSettings(threshold=250)),
]


@pytest.mark.parametrize("name,make,settings", CASES, ids=[case[0] for case in CASES])
def test_equals_the_peers_pipeline(name, make, settings):
    image = make()
    ours = segment(image, settings, threads=3)
    theirs = segment(image, settings, toolkit=PeerToolkit())
    assert ours.threshold == theirs.threshold
    np.testing.assert_array_equal(ours.labels, theirs.labels)
    assert list(ours.table) == list(theirs.table)
    for column in ours.table:
        np.testing.assert_allclose(ours.table[column], theirs.table[column], rtol=1e-12,
                                   err_msg=column)
    assert list(ours.timings) == list(theirs.timings)
    assert list(ours.timings) == _pipeline.steps_run(settings)


@pytest.mark.parametrize("changes,message", [
    (dict(sigma=float("nan")), "sigma"), (dict(threshold="9"), "threshold"),
    (dict(min_distance=0), "min_distance"), (dict(min_size=2.5), "min_size"),
    (dict(opening=True), "opening"), (dict(compactness=-1), "compactness"),
    (dict(properties="area"), "properties"), (dict(nbins=0), "nbins"),
])
def test_settings_refuse_bad_values(changes, message):
    with pytest.raises(ValueError, match=message):
        SegmentationSettings(**changes)


@pytest.mark.parametrize("image,message", [
    (np.zeros(5), "2-D or 3-D"), (np.zeros((3, 3), complex), "real"),
    (np.zeros((2, 2, 2, 2)), "2-D or 3-D"),
])
def test_refuses_images_it_cannot_segment(image, message):
    with pytest.raises(ValueError, match=message):
        segment(image)
