"""Layout of a window's frame, to compare the browser's with the desktop's: where the text lines and
the buttons are, not their exact pixels (the two draw text with different rasterisers)."""
import subprocess


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def read(path):
        """Any picture ImageMagick reads, as 8-bit RGB."""
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
        fields, pos = [], 0
        while len(fields) < 4:  # P6, width, height, maximum; no comments from convert
            while ppm[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, ppm[pos + 1:pos + 1 + width * height * 3])

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


# Ink: text and the buttons' rings, darker than every part of the screens' background pictures.
INK_LUMA = 165
# Ink columns closer than this belong to one thing: the words of a line, or a button's ring and its label.
MERGE_GAP = 12
# Where the two frames may differ: the layout and the button pictures are the same code on both, so
# buttons coincide to the pixel; the text rasterisers (FreeType on the desktop, stb_truetype in the
# browser, with equal metrics) may each put one faint edge pixel on either side of the ink threshold.
# A line or a button placed by a different font size, line height or layout step moves 4 px or more.
TOLERANCE = 2


def _ink(image):
    rows = []
    for y in range(image.height):
        row = image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
        rows.append([(299 * row[i] + 587 * row[i + 1] + 114 * row[i + 2]) < INK_LUMA * 1000
                     for i in range(0, len(row), 3)])
    return rows


def _runs(flags, gap=1):
    """(first, last) of each run of true flags; runs closer than gap merge."""
    runs = []
    for i, on in enumerate(flags):
        if not on:
            continue
        if runs and i - runs[-1][1] <= gap:
            runs[-1][1] = i
        else:
            runs.append([i, i])
    return [tuple(r) for r in runs]


# A button's ring is at least this high; its label lies this far inside the ring's box.
BUTTON_HEIGHT = 20
RING_INSET = (14, 4)


def _bands(ink, left, top, right, bottom):
    found = []
    for first, last in _runs([any(ink[y][left:right + 1]) for y in range(top, bottom + 1)]):
        first, last = first + top, last + top
        columns = [any(ink[y][x] for y in range(first, last + 1)) for x in range(left, right + 1)]
        found.append(((first, last), [(a + left, b + left) for a, b in _runs(columns, MERGE_GAP)]))
    return found


def things(image):
    """The frame's layout: bands of ink rows, top to bottom, each with the column spans of what is in it
    (a line of text, or the buttons side by side in one row); then, for each button, the rows and
    columns of its label inside the ring."""
    ink = _ink(image)
    bands = _bands(ink, 0, 0, image.width - 1, image.height - 1)
    labels = []
    for (top, bottom), spans in bands:
        if bottom - top + 1 < BUTTON_HEIGHT:
            continue
        for left, right in spans:
            dx, dy = RING_INSET
            labels += _bands(ink, left + dx, top + dy, right - dx, bottom - dy)
    return bands + labels


def compare(expected, got):
    """What differs between the layouts of two frames, beyond the tolerance; empty if they match."""
    if (expected.width, expected.height) != (got.width, got.height):
        return [f"size {got.width}x{got.height}, expected {expected.width}x{expected.height}"]
    a, b = things(expected), things(got)
    if len(a) != len(b):
        return [f"{len(b)} bands of ink rows, expected {len(a)}: {[r for r, _ in b]} vs {[r for r, _ in a]}"]
    problems = []
    for ((rows_a, cols_a), (rows_b, cols_b)) in zip(a, b):
        if max(abs(rows_a[0] - rows_b[0]), abs(rows_a[1] - rows_b[1])) > TOLERANCE:
            problems.append(f"rows {rows_b}, expected {rows_a}")
        elif len(cols_a) != len(cols_b):
            problems.append(f"rows {rows_a}: {len(cols_b)} things {cols_b}, expected {len(cols_a)} {cols_a}")
        else:
            for span_a, span_b in zip(cols_a, cols_b):
                if max(abs(span_a[0] - span_b[0]), abs(span_a[1] - span_b[1])) > TOLERANCE:
                    problems.append(f"rows {rows_a}: columns {span_b}, expected {span_a}")
    return problems


def describe(expected, got):
    """The bands of both frames side by side, for the test's log."""
    lines = []
    for (rows_a, cols_a), (rows_b, cols_b) in zip(things(expected), things(got)):
        lines.append(f"rows {rows_a} vs {rows_b}: columns {cols_a} vs {cols_b}")
    return lines
