"""One sheet put together from its options: frame, title block, bill of materials, answer."""
import copy
from dataclasses import dataclass, field

from . import bom, content, frame, title_block


@dataclass
class SheetOptions:
    lang: str = "cn"             # cn: GB-style Chinese; en: ISO-style English
    size: str = "A3"
    placement: str = "right"     # see title_block.PLACEMENTS, or "mixed"
    attrib: bool = False
    mtext: bool = False
    bom: str = "above"           # above | free | none
    header: str = "cn"           # cn | en | cn-en | mass
    merged: bool = False
    diameter: str = "phi"        # phi | empty-set | o-slash | percent-c
    rows: int = 6
    placeholders: tuple = ()
    tight: bool = False          # texts hug the rules (vector PDFs)
    layout: str = "Model"
    origin: tuple = (0.0, 0.0)
    omit: tuple = ()             # standard fields the title block has no cell for
    values: dict = field(default_factory=dict)


def build(rng, o):
    sheet, inner = frame.make_sheet(rng, o.lang, o.size, o.layout)
    sheet.origin = o.origin
    values = o.values or content.title_values(rng, o.lang)
    left, bottom, right, top = inner
    tb, fields = title_block.build(rng, o.lang, o.placement, values, right, bottom, placeholders=o.placeholders,
                                   attrib=o.attrib, mtext=o.mtext, omit=o.omit, tight=o.tight)
    sheet.tables.append(tb)
    sheet.fields = fields
    if o.bom != "none":
        rows = content.bom_rows(rng, o.lang, o.rows, values["图号"])
        tb_box = tb.bbox()
        if o.bom == "above":
            table = bom.build(rng, rows, o.lang, o.header, "up", right - 180.0, tb_box.y2, merged=o.merged,
                              diameter=o.diameter, tight=o.tight)
        else:
            table = bom.build(rng, rows, o.lang, o.header, "down", right - 180.0, top, merged=o.merged,
                              diameter=o.diameter, tight=o.tight)
        sheet.tables.append(table)
        sheet.bom = rows
    return sheet


def with_values(rng, sheet, o, values):
    """A copy of a sheet with new title-block values in the same cells (sheets sharing one frame block)."""
    twin = copy.deepcopy(sheet)
    twin.origin = o.origin
    twin.layout = o.layout
    tb = twin.tables[0]
    by_tag = {v: k for k, v in title_block.ATTRIB_TAGS.items()}
    for t in tb.texts:
        f = by_tag.get(t.attrib_tag)
        if f and twin.fields.get(f):
            t.plain = values[f]
            t.dxf = None
            twin.fields[f] = values[f]
    if twin.bom:
        rows = content.bom_rows(rng, o.lang, len(twin.bom), values["图号"])
        bt = bom.build(rng, rows, o.lang, o.header, "up" if o.bom == "above" else "down", twin.tables[1].bbox().x1,
                       twin.tables[1].bbox().y1 if o.bom == "above" else twin.tables[1].bbox().y2,
                       diameter=o.diameter)
        twin.tables[1] = bt
        twin.bom = rows
    return twin
