"""The sheet around the tables: borders, zone marks, a part to look at, notes."""
from .sheet import Sheet, Text

SIZES = {"A3": (420.0, 297.0), "A2": (594.0, 420.0), "A4": (297.0, 210.0)}
CN_NOTES = ["技术要求", "1. 未注倒角C1。", "2. 调质处理 HB220~250。", "3. 去毛刺，锐边倒钝。"]
EN_NOTES = ["NOTES:", "1. BREAK ALL SHARP EDGES.", "2. UNLESS OTHERWISE SPECIFIED, TOLERANCES ISO 2768-m.",
            "3. REMOVE BURRS."]


def make_sheet(rng, lang, size="A3", layout="Model"):
    w, h = SIZES[size]
    sheet = Sheet(w, h, layout=layout)
    left = 25.0 if lang == "cn" else 20.0
    inner = (left, 10.0, w - 10.0, h - 10.0)
    sheet.lines += _rect(0, 0, w, h) + _rect(*inner)
    # zone marks: numbers along top and bottom, letters along the sides
    cols, rows = (8, 6) if size != "A4" else (6, 4)
    for i in range(cols):
        x = left + (w - 10 - left) * (i + 0.5) / cols
        for y in (5.0, h - 5.0):
            sheet.texts.append(Text(x, y, 3.5, str(i + 1), align="center", role="other"))
        if i:
            xx = left + (w - 10 - left) * i / cols
            sheet.lines += [(xx, 0, xx, 10.0), (xx, h - 10.0, xx, h)]
    for j in range(rows):
        y = 10 + (h - 20) * (j + 0.5) / rows
        letter = "ABCDEFGH"[rows - 1 - j]
        for x in (left / 2, w - 5.0):
            sheet.texts.append(Text(x, y, 3.5, letter, align="center", role="other"))
    # a part view: a plate with holes, and a few dimension-like texts
    cx, cy = left + (w - left) * 0.3, h * 0.62
    scale = w / 420.0
    pw, ph = rng.uniform(80, 140) * scale, rng.uniform(50, 90) * scale
    sheet.lines += _rect(cx - pw / 2, cy - ph / 2, cx + pw / 2, cy + ph / 2)
    for k in range(rng.randrange(2, 5)):
        sheet.circles.append((cx - pw / 3 + k * pw / 5, cy, rng.uniform(3, 8)))
    sheet.texts.append(Text(cx, cy + ph / 2 + 6, 3.5, f"{pw:.0f}", align="center"))
    notes = (CN_NOTES if lang == "cn" else EN_NOTES) if size != "A4" else []  # A4: no room left of the title block
    for k, n in enumerate(notes):
        sheet.texts.append(Text(left + 10, 80 - k * 7, 3.5 if k else 5.0, n))
    return sheet, inner


def _rect(x1, y1, x2, y2):
    return [(x1, y1, x2, y1), (x2, y1, x2, y2), (x2, y2, x1, y2), (x1, y2, x1, y1)]
