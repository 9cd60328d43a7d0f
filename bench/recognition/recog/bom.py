"""Bills of materials as ruled tables.

direction "up":   header at the bottom (sitting on the title block), row 1 right above it
direction "down": free-standing, header on top, rows downward
header styles: cn, en, cn-en (Chinese over English in each header cell),
               mass (two header rows: 质量 spanning 单件 and 总计)
"""
from .sheet import Rect, Table, Text, fit

KEYS = ["seq", "code", "name", "qty", "material", "unit_weight", "total_weight", "remark"]
WIDTHS = [10, 36, 44, 10, 34, 12, 14, 20]
CN_HEADERS = [["序号", "件号"], ["代号", "图号", "代号/图号"], ["名称", "名称及规格"], ["数量", "件数"], ["材料"],
              ["单重"], ["总重"], ["备注"]]
EN_HEADERS = [["ITEM", "NO."], ["PART NO."], ["DESCRIPTION"], ["QTY"], ["MATERIAL"], ["UNIT WT."], ["TOTAL WT."],
              ["REMARKS", "REMARK"]]
ALIGN = ["center", "left", "left", "center", "center", "center", "center", "left"]
DIAMETERS = {"phi": "Φ", "empty-set": "∅", "o-slash": "Ø", "percent-c": "Φ"}


def diameter_variant(rows, style):
    """Rewrites the diameter sign in names; returns the DXF strings per (row, key)."""
    dxf = {}
    sign = DIAMETERS[style]
    for i, r in enumerate(rows):
        for k in ("name", "code"):
            v = r[k].replace("Ø", sign).replace("Φ", sign)
            r[k] = v
            if style == "percent-c" and sign in v:
                dxf[(i, k)] = v.replace(sign, "%%c")
    return dxf


def merge_runs(rng, rows, key):
    """Makes some neighbouring rows share a value; returns runs [(first, last)] to merge."""
    runs = []
    i = 0
    while i < len(rows) - 1:
        if rng.random() < 0.35:
            n = rng.choice([2, 2, 3])
            last = min(len(rows) - 1, i + n - 1)
            for j in range(i + 1, last + 1):
                rows[j][key] = rows[i][key]
            runs.append((i, last))
            i = last + 1
        else:
            i += 1
    return runs


def build(rng, rows, lang, header, direction, left, base, *, merged=False, row_h=7.0, text_h=3.0,
          diameter="phi", tight=False):
    """Returns the table; `base` is the header's outer edge (bottom for "up", top for "down")."""
    dxf = diameter_variant(rows, diameter)
    runs = {}
    if merged:
        for key in ("material", "remark"):
            runs[key] = merge_runs(rng, rows, key)
    table = Table("bom")
    xs = [left]
    for w in WIDTHS:
        xs.append(xs[-1] + w)
    header_h = row_h if header in ("cn", "en") else 2 * row_h
    if direction == "up":
        hy1, hy2 = base, base + header_h
    else:
        hy1, hy2 = base - header_h, base
    _header(rng, table, lang, header, xs, hy1, hy2, text_h)

    def row_band(i):
        if direction == "up":
            return hy2 + i * row_h, hy2 + (i + 1) * row_h
        return hy1 - (i + 1) * row_h, hy1 - i * row_h

    merged_rows = {}
    for key, key_runs in runs.items():
        for a, b in key_runs:
            for j in range(a, b + 1):
                merged_rows[(j, key)] = (a, b)
    table.columns = xs
    for i, r in enumerate(rows):
        y1, y2 = row_band(i)
        table.row_bands.append((y1, y2))
        for c, key in enumerate(KEYS):
            span = merged_rows.get((i, key))
            if span and span[0] != i:
                continue
            if span:
                ya, yb = row_band(span[0]), row_band(span[1])
                y1c, y2c = min(ya[0], yb[0]), max(ya[1], yb[1])
            else:
                y1c, y2c = y1, y2
            table.cells.append(Rect(xs[c], y1c, xs[c + 1], y2c))
            value = r[key]
            if not value:
                continue
            w = xs[c + 1] - xs[c]
            h = fit(value, text_h, w - 2)
            align = "left" if tight else ALIGN[c]
            x = xs[c] + (0.6 if tight else 1.0) if align == "left" else (xs[c] + xs[c + 1]) / 2
            table.texts.append(Text(x, (y1c + y2c) / 2, h, value, align=align, role="cell", dxf=dxf.get((i, key)),
                                    row=i, attrib_tag=None))
    return table


def _header(rng, table, lang, header, xs, y1, y2, text_h):
    pick = [rng.choice(h) for h in (EN_HEADERS if lang == "en" and header != "cn-en" else CN_HEADERS)]
    if header in ("cn", "en"):
        for c, name in enumerate(pick):
            table.cells.append(Rect(xs[c], y1, xs[c + 1], y2))
            table.texts.append(Text((xs[c] + xs[c + 1]) / 2, (y1 + y2) / 2, fit(name, text_h, xs[c + 1] - xs[c] - 1),
                                    name, align="center", role="header"))
        return
    mid = (y1 + y2) / 2
    if header == "cn-en":
        en = [h[0] for h in EN_HEADERS]
        for c, name in enumerate(pick):
            w = xs[c + 1] - xs[c]
            table.cells.append(Rect(xs[c], y1, xs[c + 1], y2))
            table.texts.append(Text((xs[c] + xs[c + 1]) / 2, mid + (y2 - y1) * 0.22, fit(name, text_h, w - 1), name,
                                    align="center", role="header"))
            table.texts.append(Text((xs[c] + xs[c + 1]) / 2, mid - (y2 - y1) * 0.22, fit(en[c], text_h * 0.7, w - 1),
                                    en[c], align="center", role="header"))
        return
    # "mass": 质量 spans the two weight columns, 单件 and 总计 under it
    for c, name in enumerate(pick):
        if c in (5, 6):
            continue
        table.cells.append(Rect(xs[c], y1, xs[c + 1], y2))
        table.texts.append(Text((xs[c] + xs[c + 1]) / 2, mid, fit(name, text_h, xs[c + 1] - xs[c] - 1), name,
                                align="center", role="header"))
    top = "质量(kg)" if lang == "cn" else "MASS (kg)"
    subs = ["单件", "总计"] if lang == "cn" else ["UNIT", "TOTAL"]
    table.cells.append(Rect(xs[5], mid, xs[7], y2))
    table.texts.append(Text((xs[5] + xs[7]) / 2, (mid + y2) / 2, fit(top, text_h, xs[7] - xs[5] - 1), top,
                            align="center", role="header"))
    for k, c in enumerate((5, 6)):
        table.cells.append(Rect(xs[c], y1, xs[c + 1], mid))
        table.texts.append(Text((xs[c] + xs[c + 1]) / 2, (y1 + mid) / 2, fit(subs[k], text_h, xs[c + 1] - xs[c] - 1),
                                subs[k], align="center", role="header"))
