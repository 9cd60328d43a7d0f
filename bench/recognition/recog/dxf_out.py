"""Writes sheets as DXF through ezdxf, in the style a drawing asks for.

grid   lines: every rule a LINE; lwpoly: every cell a closed polyline;
       outline: the border a closed polyline, inner rules LINEs;
       block: the rules (and the title block's labels) inside a block, placed by an INSERT
attrib title-block values as ATTRIBs of that INSERT (ATTDEFs in the block)
"""
from dataclasses import dataclass

import ezdxf
from ezdxf.enums import TextEntityAlignment

from . import dxf_encoding
from .bom import KEYS
from .sheet import Rect, cell_edges, merge_segments

VERSIONS = {"R12": "R12", "R2000": "R2000", "R2010": "R2010", "R2018": "R2018"}
ALIGN = {("left", "middle"): TextEntityAlignment.MIDDLE_LEFT, ("center", "middle"): TextEntityAlignment.MIDDLE_CENTER,
         ("right", "middle"): TextEntityAlignment.MIDDLE_RIGHT, ("left", "top"): TextEntityAlignment.TOP_LEFT,
         ("center", "top"): TextEntityAlignment.TOP_CENTER}
MTEXT_ATTACH = {("left", "middle"): 4, ("center", "middle"): 5, ("right", "middle"): 6, ("left", "top"): 1,
                ("center", "top"): 2}


@dataclass
class DxfStyle:
    version: str = "R2018"
    grid: str = "lines"        # lines | lwpoly | block
    attrib: bool = False
    encoding: str = "utf8"
    frame_block: bool = False  # frame and title block in one block shared by all sheets
    bom_rows: str = "plain"    # plain | blocks: every BOM row an INSERT of one row block with ATTRIBs


class _Writer:
    def __init__(self, doc, style, rng):
        self.doc, self.style, self.rng = doc, style, rng
        self.blocks = 0
        self.r12 = style.version == "R12"
        if "HZ" not in doc.styles:
            doc.styles.new("HZ", dxfattribs={"font": "gbenor.shx", "bigfont": "gbcbig.shx"})

    def enc(self, s):
        return dxf_encoding.text_for(self.style.encoding, s)

    # --- texts -------------------------------------------------------
    def text(self, space, t, dx, dy):
        x, y = t.x + dx, t.y + dy
        attribs = {"height": t.height, "style": "HZ" if any(ord(c) > 0x2E80 for c in t.plain) else "Standard"}
        if t.mtext and not self.r12:
            m = space.add_mtext(self.enc(t.dxf_text()), dxfattribs={
                "char_height": t.height, "insert": (x, y), "style": attribs["style"],
                "attachment_point": MTEXT_ATTACH[(t.align, t.valign if t.valign != "baseline" else "middle")]})
            return m
        lines = t.plain.split("\n") if t.mtext else [t.dxf_text()]
        step = 1.6 * t.height
        top = y + step * (len(lines) - 1) / 2
        for k, line in enumerate(lines):
            yy = top - k * step
            e = space.add_text(self.enc(line), dxfattribs=attribs)
            if t.align == "left" and t.valign == "middle" and self.rng.random() < 0.5:
                e.dxf.insert = (x, yy - t.height / 2)  # plain baseline text, no alignment point
            else:
                e.set_placement((x, yy), align=ALIGN[(t.align, t.valign if t.valign != "baseline" else "middle")])
        return None

    # --- tables ------------------------------------------------------
    def rules(self, space, table, dx, dy):
        if self.style.grid == "lwpoly":
            for c in table.cells:
                pts = [(c.x1 + dx, c.y1 + dy), (c.x2 + dx, c.y1 + dy), (c.x2 + dx, c.y2 + dy), (c.x1 + dx, c.y2 + dy)]
                if self.r12:
                    space.add_polyline2d(pts, close=True)
                else:
                    space.add_lwpolyline(pts, close=True)
        elif self.style.grid == "outline":
            # the border one closed polyline, the inner rules LINEs
            b = table.bbox()
            pts = [(b.x1 + dx, b.y1 + dy), (b.x2 + dx, b.y1 + dy), (b.x2 + dx, b.y2 + dy), (b.x1 + dx, b.y2 + dy)]
            if self.r12:
                space.add_polyline2d(pts, close=True)
            else:
                space.add_lwpolyline(pts, close=True)
            for x1, y1, x2, y2 in table.segments():
                on_border = (x1 == x2 and x1 in (b.x1, b.x2)) or (y1 == y2 and y1 in (b.y1, b.y2))
                if not on_border:
                    space.add_line((x1 + dx, y1 + dy), (x2 + dx, y2 + dy))
        else:
            for x1, y1, x2, y2 in table.segments():
                space.add_line((x1 + dx, y1 + dy), (x2 + dx, y2 + dy))

    def bom_row_blocks(self, space, table, dx, dy):
        """The header drawn as it is; every row an INSERT of one row block, its cells ATTRIBs."""
        rows = {y for band in table.row_bands for y in band}
        header = [c for c in table.cells if not (c.y1 in rows and c.y2 in rows)]
        for x1, y1, x2, y2 in merge_segments(cell_edges(header)):
            space.add_line((x1 + dx, y1 + dy), (x2 + dx, y2 + dy))
        for t in table.texts:
            if t.row is None:
                self.text(space, t, dx, dy)
        xs = table.columns
        y1, y2 = table.row_bands[0]
        if "BOM_ROW" not in self.doc.blocks:
            blk = self.doc.blocks.new("BOM_ROW", base_point=(0, 0))
            cells = [Rect(xs[c] - xs[0], 0, xs[c + 1] - xs[0], y2 - y1) for c in range(len(xs) - 1)]
            for a, b, c, d in merge_segments(cell_edges(cells)):
                blk.add_line((a, b), (c, d))
            for c, key in enumerate(KEYS):
                blk.add_attdef(key.upper(), insert=(xs[c] - xs[0] + 1.0, (y2 - y1) / 2),
                               dxfattribs={"height": 3.0, "prompt": key})
        for i, (y1, y2) in enumerate(table.row_bands):
            ref = space.add_blockref("BOM_ROW", (xs[0] + dx, y1 + dy))
            texts = {KEYS[next(c for c in range(len(xs) - 1) if xs[c] <= t.x < xs[c + 1])]: t
                     for t in table.texts if t.row == i}
            for c, key in enumerate(KEYS):
                t = texts.get(key)
                if t is None:
                    ref.add_attrib(key.upper(), "", insert=(xs[c] + 1.0 + dx, (y1 + y2) / 2 + dy),
                                   dxfattribs={"height": 3.0})
                    continue
                a = ref.add_attrib(key.upper(), self.enc(t.dxf_text()), insert=(t.x + dx, t.y + dy),
                                   dxfattribs={"height": t.height})
                a.set_placement((t.x + dx, t.y + dy), align=ALIGN[(t.align, "middle")])

    def table(self, space, table, dx, dy, block_name=None):
        if table.name == "bom" and self.style.bom_rows == "blocks":
            self.bom_row_blocks(space, table, dx, dy)
            return
        use_block = self.style.grid == "block" or (self.style.attrib and table.name == "title") or block_name
        if not use_block:
            self.rules(space, table, dx, dy)
            for t in table.texts:
                self.text(space, t, dx, dy)
            return
        box = table.bbox()
        name = block_name or f"{table.name.upper()}_{self.blocks}"
        self.blocks += 1
        inner = self.style.grid if self.style.grid != "block" else "lines"
        if name not in self.doc.blocks:
            blk = self.doc.blocks.new(name, base_point=(0, 0))
            saved, self.style.grid = self.style.grid, inner
            self.rules(blk, table, -box.x2, -box.y1)
            self.style.grid = saved
            for t in table.texts:
                if t.role == "label" or (table.name == "title" and t.role == "other"):
                    self.text(blk, t, -box.x2, -box.y1)
                elif t.attrib_tag:
                    a = blk.add_attdef(t.attrib_tag, insert=(t.x - box.x2, t.y - box.y1),
                                       dxfattribs={"height": t.height, "prompt": t.attrib_tag})
                    a.set_placement((t.x - box.x2, t.y - box.y1), align=ALIGN[(t.align, "middle")])
        ref = space.add_blockref(name, (box.x2 + dx, box.y1 + dy))
        for t in table.texts:
            if t.role == "label" or (table.name == "title" and t.role == "other"):
                continue
            if t.attrib_tag:
                a = ref.add_attrib(t.attrib_tag, self.enc(t.dxf_text()), insert=(t.x + dx, t.y + dy),
                                   dxfattribs={"height": t.height})
                a.set_placement((t.x + dx, t.y + dy), align=ALIGN[(t.align, "middle")])
            else:
                self.text(space, t, dx, dy)

    # --- sheets ------------------------------------------------------
    def sheet(self, space, sheet, frame_block=None):
        dx, dy = sheet.origin
        for x1, y1, x2, y2 in sheet.lines:
            space.add_line((x1 + dx, y1 + dy), (x2 + dx, y2 + dy))
        for cx, cy, r in sheet.circles:
            space.add_circle((cx + dx, cy + dy), r)
        for t in sheet.texts:
            self.text(space, t, dx, dy)
        for table in sheet.tables:
            self.table(space, table, dx, dy, frame_block if table.name == "title" else None)


def write(path, sheets, style, rng):
    doc = ezdxf.new(VERSIONS[style.version])
    dxf_encoding.prepare(doc, style.encoding)
    w = _Writer(doc, style, rng)
    for sheet in sheets:
        if sheet.layout == "Model":
            space = doc.modelspace()
        else:
            space = doc.layouts.new(sheet.layout)
            # the part itself lives in model space, seen through the layout
            for cx, cy, r in sheet.circles:
                doc.modelspace().add_circle((cx, cy), r)
        w.sheet(space, sheet, "TITLE_FRAME" if style.frame_block else None)
    if style.encoding == "gbk-wrongcp":
        doc.saveas(path, encoding="cp936")  # header still says ANSI_1252
        return
    doc.saveas(path)
    dxf_encoding.finish(path, style.encoding)
