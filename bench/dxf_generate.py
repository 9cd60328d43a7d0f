#!/usr/bin/env python3
"""Writes a large, realistic R2018 ASCII DXF for the reader benchmark.

Usage: dxf_generate.py OUTPUT.dxf [--size-mb 60] [--columns 20]

Model space holds many drawing sheets side by side, each with a frame, a
title block (a block reference with attributes), a bill-of-materials table
made of lines and texts, part symbols (block references), loose geometry
and MTEXT notes; two paper-space layouts hold a few texts. Deterministic.
"""
import argparse
import math
import random


class Writer:
    def __init__(self, out):
        self.out = out
        self.handle = 0x100
        self.buf = []

    def g(self, code, value):
        if isinstance(value, float):
            value = f"{value:.6f}".rstrip("0").rstrip(".") if value != int(value) else f"{value:.1f}"
        self.buf.append(f"{code:>3}\n{value}\n")
        if len(self.buf) > 20000:
            self.flush()

    def flush(self):
        self.out.write("".join(self.buf))
        self.buf.clear()

    def new_handle(self):
        self.handle += 1
        return f"{self.handle:X}"

    def entity(self, kind, owner, marker, paper=False):
        self.g(0, kind)
        self.g(5, self.new_handle())
        self.g(330, owner)
        self.g(100, "AcDbEntity")
        if paper:
            self.g(67, 1)
        self.g(8, "0")
        self.g(100, marker)

    def line(self, owner, x1, y1, x2, y2):
        self.entity("LINE", owner, "AcDbLine")
        for c, v in ((10, x1), (20, y1), (30, 0.0), (11, x2), (21, y2), (31, 0.0)):
            self.g(c, float(v))

    def lwpolyline(self, owner, pts, closed):
        self.entity("LWPOLYLINE", owner, "AcDbPolyline")
        self.g(90, len(pts))
        self.g(70, 1 if closed else 0)
        for x, y in pts:
            self.g(10, float(x))
            self.g(20, float(y))

    def circle(self, owner, x, y, r):
        self.entity("CIRCLE", owner, "AcDbCircle")
        for c, v in ((10, x), (20, y), (30, 0.0), (40, r)):
            self.g(c, float(v))

    def arc(self, owner, x, y, r, a0, a1):
        self.entity("ARC", owner, "AcDbCircle")
        for c, v in ((10, x), (20, y), (30, 0.0), (40, r)):
            self.g(c, float(v))
        self.g(100, "AcDbArc")
        self.g(50, float(a0))
        self.g(51, float(a1))

    def text(self, owner, x, y, h, s, paper=False):
        self.entity("TEXT", owner, "AcDbText", paper)
        for c, v in ((10, x), (20, y), (30, 0.0), (40, h)):
            self.g(c, float(v))
        self.g(1, s)
        self.g(100, "AcDbText")

    def mtext(self, owner, x, y, h, s, width):
        self.entity("MTEXT", owner, "AcDbMText")
        for c, v in ((10, x), (20, y), (30, 0.0), (40, h), (41, width)):
            self.g(c, float(v))
        self.g(71, 1)
        self.g(1, s)

    def attdef(self, owner, tag, prompt, x, y, h):
        self.entity("ATTDEF", owner, "AcDbText")
        for c, v in ((10, x), (20, y), (30, 0.0), (40, h)):
            self.g(c, float(v))
        self.g(1, "")
        self.g(100, "AcDbAttributeDefinition")
        self.g(3, prompt)
        self.g(2, tag)
        self.g(70, 0)

    def insert(self, owner, name, x, y, scale=1.0, rot=0.0, attribs=()):
        self.entity("INSERT", owner, "AcDbBlockReference")
        if attribs:
            self.g(66, 1)
        self.g(2, name)
        for c, v in ((10, x), (20, y), (30, 0.0)):
            self.g(c, float(v))
        if scale != 1.0:
            self.g(41, float(scale))
            self.g(42, float(scale))
        if rot:
            self.g(50, float(rot))
        for tag, value, ax, ay, h in attribs:
            self.entity("ATTRIB", owner, "AcDbText")
            for c, v in ((10, ax), (20, ay), (30, 0.0), (40, h)):
                self.g(c, float(v))
            self.g(1, value)
            self.g(100, "AcDbAttribute")
            self.g(2, tag)
            self.g(70, 0)
        if attribs:
            self.entity("SEQEND", owner, "AcDbEntity")


TITLE_FIELDS = [
    ("DWG_NO", "图号", 120, 40), ("NAME", "名称", 120, 28), ("MATERIAL", "材料", 120, 16),
    ("SCALE", "比例", 60, 40), ("DESIGNER", "设计", 20, 28), ("CHECKER", "审核", 20, 16),
    ("DATE", "日期", 20, 4), ("WEIGHT", "重量", 60, 28),
]
BOM_HEADER = ["序号", "代号", "名称", "数量", "材料", "备注"]
BOM_WIDTHS = [12, 40, 44, 14, 30, 30]
MATERIALS = ["Q235", "45#", "HT200", "304不锈钢", "6061-T6", "尼龙66"]
PART_NAMES = ["端盖", "轴套", "法兰", "螺栓 M12×40", "垫圈", "轴承座", "密封圈 %%c30", "支架"]


def write_blocks(w, records):
    w.g(0, "SECTION")
    w.g(2, "BLOCKS")

    def block(name, record, body):
        w.g(0, "BLOCK")
        w.g(5, w.new_handle())
        w.g(330, record)
        w.g(100, "AcDbEntity")
        w.g(8, "0")
        w.g(100, "AcDbBlockBegin")
        w.g(2, name)
        w.g(70, 0)
        for c in (10, 20, 30):
            w.g(c, 0.0)
        w.g(3, name)
        w.g(1, "")
        body(record)
        w.g(0, "ENDBLK")
        w.g(5, w.new_handle())
        w.g(330, record)
        w.g(100, "AcDbEntity")
        w.g(8, "0")
        w.g(100, "AcDbBlockEnd")

    block("*Model_Space", records["*Model_Space"], lambda r: None)
    block("*Paper_Space", records["*Paper_Space"], lambda r: None)

    def paper2(r):
        w.text(r, 20, 20, 5, "第二布局 注释")
    block("*Paper_Space0", records["*Paper_Space0"], paper2)

    def title(r):
        w.lwpolyline(r, [(0, 0), (180, 0), (180, 56), (0, 56)], True)
        for y in (12, 24, 36, 48):
            w.line(r, 0, y, 180, y)
        for x in (18, 50, 80, 110, 150):
            w.line(r, x, 0, x, 56)
        for tag, label, x, y in TITLE_FIELDS:
            w.text(r, x - 16 if x > 20 else 2, y + 2, 3.5, label)
            w.attdef(r, tag, label + "?", x + 2, y + 2, 3.5)
    block("TITLE", records["TITLE"], title)

    def part(r):
        w.circle(r, 0, 0, 5)
        w.line(r, -7, 0, 7, 0)
        w.line(r, 0, -7, 0, 7)
        w.arc(r, 0, 0, 8, 30, 150)
        w.text(r, 6, 6, 2.5, "A")
    block("PART", records["PART"], part)
    w.g(0, "ENDSEC")


def write_sheet(w, rnd, index, ox, oy, model):
    w.lwpolyline(model, [(ox, oy), (ox + 841, oy), (ox + 841, oy + 594), (ox, oy + 594)], True)
    w.lwpolyline(model, [(ox + 25, oy + 10), (ox + 831, oy + 10), (ox + 831, oy + 584), (ox + 25, oy + 584)], True)
    tx, ty = ox + 831 - 180, oy + 10
    attribs = []
    for tag, label, x, y in TITLE_FIELDS:
        value = {
            "DWG_NO": f"KV-{index:05d}", "NAME": rnd.choice(PART_NAMES), "MATERIAL": rnd.choice(MATERIALS),
            "SCALE": "1:2", "DESIGNER": "张工", "CHECKER": "李工", "DATE": "2026-12-15",
            "WEIGHT": f"{rnd.uniform(0.1, 50):.2f}kg",
        }[tag]
        attribs.append((tag, value, tx + x + 2, ty + y + 2, 3.5))
    w.insert(model, "TITLE", tx, ty, attribs=attribs)

    # Bill of materials above the title block, drawn with lines and texts.
    rows = 10
    bx, by = tx, ty + 56
    total_w = sum(BOM_WIDTHS)
    for r in range(rows + 2):
        w.line(model, bx, by + r * 8, bx + total_w, by + r * 8)
    x = bx
    for cw in BOM_WIDTHS + [0]:
        w.line(model, x, by, x, by + (rows + 1) * 8)
        x += cw
    x = bx
    for cw, label in zip(BOM_WIDTHS, BOM_HEADER):
        w.text(model, x + 1.5, by + 1.5, 3.5, label)
        x += cw
    for r in range(rows):
        cells = [str(rows - r), f"KV-{index:05d}-{r + 1:02d}", rnd.choice(PART_NAMES), str(rnd.randint(1, 24)),
                 rnd.choice(MATERIALS), "外购" if rnd.random() < 0.3 else ""]
        x = bx
        for cw, value in zip(BOM_WIDTHS, cells):
            if value:
                w.text(model, x + 1.5, by + (r + 1) * 8 + 1.5, 3.0, value)
            x += cw

    for _ in range(30):
        w.insert(model, "PART", ox + rnd.uniform(60, 600), oy + rnd.uniform(60, 540),
                 scale=rnd.choice([0.5, 1.0, 2.0]), rot=rnd.choice([0.0, 90.0, 45.0]))
    for _ in range(40):
        x1, y1 = ox + rnd.uniform(40, 620), oy + rnd.uniform(40, 560)
        w.line(model, x1, y1, x1 + rnd.uniform(-80, 80), y1 + rnd.uniform(-80, 80))
    for _ in range(10):
        w.circle(model, ox + rnd.uniform(60, 600), oy + rnd.uniform(60, 540), rnd.uniform(2, 40))
    for _ in range(6):
        w.arc(model, ox + rnd.uniform(60, 600), oy + rnd.uniform(60, 540), rnd.uniform(5, 60),
              rnd.uniform(0, 180), rnd.uniform(180, 360))
    for k in range(12):
        w.text(model, ox + rnd.uniform(60, 600), oy + rnd.uniform(60, 540), 3.5,
               f"%%c{rnd.randint(5, 200)}H7" if k % 2 else f"{rnd.randint(10, 500)}%%p0.{rnd.randint(1, 5)}")
    w.mtext(model, ox + 40, oy + 150, 3.5,
            "{\\fSimSun|b0|i0|c134;技术要求}\\P1. 未注倒角 C1；\\P2. 表面粗糙度 \\S3.2^;\\P3. 去毛刺，锐边倒钝。", 200)


def write_head(w, extmin, extmax):
    """HEADER, TABLES and BLOCKS, then opens ENTITIES; returns the block records."""
    w.g(999, "kovela benchmark drawing")
    w.g(0, "SECTION")
    w.g(2, "HEADER")
    for name, code, value in (("$ACADVER", 1, "AC1032"), ("$DWGCODEPAGE", 3, "ANSI_936")):
        w.g(9, name)
        w.g(code, value)
    w.g(9, "$INSUNITS")
    w.g(70, 4)
    for name, (x, y) in (("$EXTMIN", extmin), ("$EXTMAX", extmax)):
        w.g(9, name)
        w.g(10, float(x))
        w.g(20, float(y))
        w.g(30, 0.0)
    w.g(0, "ENDSEC")

    records = {}
    w.g(0, "SECTION")
    w.g(2, "TABLES")
    w.g(0, "TABLE")
    w.g(2, "BLOCK_RECORD")
    w.g(5, "1")
    w.g(100, "AcDbSymbolTable")
    layouts = {"*Model_Space": "22", "*Paper_Space": "23", "*Paper_Space0": "24"}
    for name in ("*Model_Space", "*Paper_Space", "*Paper_Space0", "TITLE", "PART"):
        records[name] = w.new_handle()
        w.g(0, "BLOCK_RECORD")
        w.g(5, records[name])
        w.g(100, "AcDbSymbolTableRecord")
        w.g(100, "AcDbBlockTableRecord")
        w.g(2, name)
        if name in layouts:
            w.g(340, layouts[name])
    w.g(0, "ENDTAB")
    w.g(0, "ENDSEC")

    write_blocks(w, records)

    w.g(0, "SECTION")
    w.g(2, "ENTITIES")
    return records


def write_tail(w, records):
    """Closes ENTITIES (with a paper-space note) and writes the layouts."""
    w.text(records["*Paper_Space"], 10, 10, 5, "布局说明", paper=True)
    w.g(0, "ENDSEC")

    w.g(0, "SECTION")
    w.g(2, "OBJECTS")
    w.g(0, "DICTIONARY")
    w.g(5, "C")
    w.g(330, "0")
    w.g(100, "AcDbDictionary")
    for handle, name, order, record in (("22", "Model", 0, "*Model_Space"), ("23", "布局1", 1, "*Paper_Space"),
                                        ("24", "布局2", 2, "*Paper_Space0")):
        w.g(0, "LAYOUT")
        w.g(5, handle)
        w.g(330, "1A")
        w.g(100, "AcDbPlotSettings")
        w.g(1, "")
        w.g(100, "AcDbLayout")
        w.g(1, name)
        w.g(70, 1)
        w.g(71, order)
        w.g(330, records[record])
    w.g(0, "ENDSEC")
    w.g(0, "EOF")
    w.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("output")
    ap.add_argument("--size-mb", type=float, default=60)
    ap.add_argument("--columns", type=int, default=20,
                    help="sheets per row; 0 puts every sheet in one row (the worst case for lookups by x)")
    args = ap.parse_args()
    target = int(args.size_mb * 1024 * 1024)
    rnd = random.Random(20261215)

    # One sheet writes roughly 25 KB; lay them out in rows of --columns.
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        w = Writer(f)
        est_sheets = max(1, target // 25000)
        cols = args.columns if args.columns > 0 else est_sheets + 1
        rows = math.ceil(est_sheets / cols) + 1
        records = write_head(w, (0, 0), (cols * 900, rows * 700))
        model = records["*Model_Space"]
        index = 0
        while True:
            w.flush()
            if f.tell() >= target:
                break
            write_sheet(w, rnd, index, (index % cols) * 900, (index // cols) * 700, model)
            index += 1
        write_tail(w, records)
    print(f"{args.output}: {index} sheets")


if __name__ == "__main__":
    main()
