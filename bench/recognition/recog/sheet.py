"""Writer-neutral drawing content: cells, texts and lines in millimetres, y upward.

Every writer (DXF, PDF) renders the same Sheet, so a drawing's answer does not
depend on the writer; only the way the content is encoded does.
"""
from dataclasses import dataclass, field


@dataclass
class Text:
    x: float
    y: float
    height: float
    plain: str                    # what a reader should see
    align: str = "left"           # left | center | right (x is that edge / the centre)
    valign: str = "middle"        # middle | baseline | top
    dxf: str | None = None        # DXF string when it differs (codes, %%c)
    mtext: bool = False           # written as MTEXT in DXF
    attrib_tag: str | None = None # written as an attribute of the table's block
    role: str = "other"           # label | value | header | cell | other
    row: int | None = None        # BOM row the text is a cell of

    def dxf_text(self):
        return self.plain if self.dxf is None else self.dxf


@dataclass
class Rect:
    x1: float
    y1: float
    x2: float
    y2: float


@dataclass
class Table:
    """A ruled table: its cells (rectangles, possibly merged) and its texts."""
    name: str
    cells: list = field(default_factory=list)
    texts: list = field(default_factory=list)
    extra_lines: list = field(default_factory=list)  # (x1, y1, x2, y2) drawn besides the cell borders
    columns: list = field(default_factory=list)      # column edges x0..xn (BOM)
    row_bands: list = field(default_factory=list)    # (y1, y2) of each BOM row, row 1 first

    def segments(self):
        return merge_segments(cell_edges(self.cells) + list(self.extra_lines))

    def bbox(self):
        xs = [c.x1 for c in self.cells] + [c.x2 for c in self.cells]
        ys = [c.y1 for c in self.cells] + [c.y2 for c in self.cells]
        return Rect(min(xs), min(ys), max(xs), max(ys))


@dataclass
class Sheet:
    """One drawing sheet: a frame, a title block, maybe a BOM, and the answer."""
    width: float
    height: float
    layout: str = "Model"
    origin: tuple = (0.0, 0.0)     # where the sheet sits in model space
    tables: list = field(default_factory=list)
    lines: list = field(default_factory=list)      # loose geometry (x1, y1, x2, y2)
    circles: list = field(default_factory=list)    # (cx, cy, r)
    texts: list = field(default_factory=list)      # loose texts (notes, zone letters)
    fields: dict = field(default_factory=dict)     # expected title-block fields
    bom: list = field(default_factory=list)        # expected BOM rows (dicts)

    def all_texts(self):
        out = list(self.texts)
        for t in self.tables:
            out += t.texts
        return out


def cell_edges(cells):
    out = []
    for c in cells:
        out += [(c.x1, c.y1, c.x2, c.y1), (c.x1, c.y2, c.x2, c.y2),
                (c.x1, c.y1, c.x1, c.y2), (c.x2, c.y1, c.x2, c.y2)]
    return out


def merge_segments(segs, eps=1e-6):
    """Joins collinear overlapping axis-parallel segments, as a draftsman draws them."""
    horiz, vert = {}, {}
    for x1, y1, x2, y2 in segs:
        if abs(y1 - y2) < eps:
            horiz.setdefault(round(y1, 4), []).append((min(x1, x2), max(x1, x2)))
        elif abs(x1 - x2) < eps:
            vert.setdefault(round(x1, 4), []).append((min(y1, y2), max(y1, y2)))
    out = []
    for y, spans in sorted(horiz.items()):
        for a, b in _union(spans):
            out.append((a, y, b, y))
    for x, spans in sorted(vert.items()):
        for a, b in _union(spans):
            out.append((x, a, x, b))
    return out


def _union(spans):
    spans = sorted(spans)
    merged = [list(spans[0])]
    for a, b in spans[1:]:
        if a <= merged[-1][1] + 1e-6:
            merged[-1][1] = max(merged[-1][1], b)
        else:
            merged.append([a, b])
    return [tuple(m) for m in merged]


def text_units(s):
    """Width of a text in multiples of its height (CJK full square, Latin narrower)."""
    return sum(1.0 if ord(ch) > 0x2E80 else 0.68 for ch in s)


def fit(s, height, width):
    """The largest height not above `height` at which the text's longest line fits `width`."""
    units = max((text_units(line) for line in s.split("\n")), default=0)
    return height if units == 0 else round(min(height, width / units), 2)
