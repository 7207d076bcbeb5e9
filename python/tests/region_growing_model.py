"""Brute-force models of the region-growing functions: scikit-image's
watershed as a plain priority flood with its heap's rules, written for
clarity, and regional extrema from their definition."""

import numpy as np


class ModelHeap:
    """A binary heap with scikit-image's rules: an item rises while strictly
    before its parent; the last item replaces the top and sinks towards the
    child strictly before it (the left one on ties)."""

    def __init__(self):
        self.items = []

    @staticmethod
    def before(a, b):
        return a[0] < b[0] if a[0] != b[0] else a[1] < b[1]

    def push(self, item):
        self.items.append(item)
        child = len(self.items) - 1
        while child > 0:
            parent = (child - 1) // 2
            if not self.before(self.items[child], self.items[parent]):
                break
            self.items[child], self.items[parent] = self.items[parent], self.items[child]
            child = parent

    def pop(self):
        top = self.items[0]
        last = self.items.pop()
        if not self.items:
            return top
        self.items[0] = last
        i = 0
        while True:
            smallest = i
            for child in (2 * i + 1, 2 * i + 2):
                if child < len(self.items) and self.before(self.items[child],
                                                           self.items[smallest]):
                    smallest = child
            if smallest == i:
                return top
            self.items[i], self.items[smallest] = self.items[smallest], self.items[i]
            i = smallest


def neighbours(index, shape, offsets):
    for offset in offsets:
        q = tuple(np.add(index, offset))
        if all(0 <= c < s for c, s in zip(q, shape)):
            yield q


def model_watershed(image, markers, offsets, mask, compactness, watershed_line, raster=False):
    """Labels of the flood from markers, neighbours in the order of offsets;
    markers of one value tie (age 0), or leave in raster order."""
    image = image.astype(np.float64)
    labels = (markers * mask).astype(np.int32)
    mask = mask.copy()
    heap = ModelHeap()
    age = 1
    for order, index in enumerate(zip(*np.nonzero(labels))):
        heap.push((image[index], order - len(labels.ravel()) if raster else 0, index, index))
    while heap.items:
        value, _, index, source = heap.pop()
        if compactness > 0 or watershed_line:
            if labels[index] and index != source:
                continue
            if watershed_line:
                found = [labels[q] for q in neighbours(index, image.shape, offsets) if mask[q]]
                first = next((i for i, label in enumerate(found) if label), None)
                if not mask[index] or (first is not None and any(
                        label and label != found[first] for label in found[first + 1:])):
                    mask[index] = False
                    continue
            labels[index] = labels[source]
        for q in neighbours(index, image.shape, offsets):
            if not mask[q] or labels[q]:
                continue
            age += 1
            priority = image[q]
            if compactness > 0:
                priority += compactness * np.sqrt(np.sum((np.array(q) - source) ** 2.0))
            elif not watershed_line:
                labels[q] = labels[index]
            heap.push((priority, age, q, source))
    return labels


def model_extrema(image, offsets, maxima, allow_borders):
    """Plateaus (equal values joined by neighbours) beyond every neighbour;
    at an allowed border the image is framed by its least extreme value, at
    an excluded one a plateau on the edge is none."""
    frame = image.min() if maxima else image.max()
    result = np.zeros(image.shape, bool)
    seen = np.zeros(image.shape, bool)
    for start in zip(*np.nonzero(~seen)):
        if seen[start]:
            continue
        plateau, todo, extremum = [start], [start], True
        seen[start] = True
        while todo:
            index = todo.pop()
            if not allow_borders and any(c in (0, s - 1) for c, s in zip(index, image.shape)):
                extremum = False
            inside = list(neighbours(index, image.shape, offsets))
            if allow_borders and len(inside) < len(offsets) and image[index] == frame:
                extremum = False
            for q in inside:
                if image[q] == image[index] and not seen[q]:
                    seen[q] = True
                    plateau.append(q)
                    todo.append(q)
                elif (image[q] > image[index]) if maxima else (image[q] < image[index]):
                    extremum = False
        for index in plateau:
            result[index] = extremum
    return result
