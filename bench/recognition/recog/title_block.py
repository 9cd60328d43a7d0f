"""Title blocks: a ruled grid of label/value slots in one of several placements.

Placements (how a label and its value share the grid):
  right    label cell, value cell to its right
  below    label cell over the value cell
  above    value cell over the label cell (such bands alternate with "right" ones)
  corner   one cell: small label in its top-left corner, value centred
  twoline  one cell: label on the first line, value on the second
  colon    one cell, one text "label：value" (DXF may carry MTEXT codes)
  mixed    a different placement per band
"""
from . import labels as L
from .mtext import colon_mtext, twoline_mtext
from .sheet import Rect, Table, Text, fit, text_units

PLACEMENTS = ["right", "below", "above", "corner", "twoline", "colon"]
STANDARD = ["图号", "零件名称", "材料", "数量", "版本", "重量"]
ATTRIB_TAGS = {"图号": "DWG_NO", "零件名称": "TITLE", "材料": "MATERIAL", "数量": "QTY", "版本": "REV", "重量": "WEIGHT"}


class Slot:
    def __init__(self, field, label, value, expected, weight=1):
        self.field, self.label, self.value, self.expected, self.weight = field, label, value, expected, weight


def make_slots(rng, lang, values, placeholders, n_extras, omit=()):
    slots = []
    for f in STANDARD:
        if f in omit:
            continue
        value = values[f]
        expected = value
        if f in placeholders:
            value = L.placeholder(rng, lang, f)
            expected = ""
        slots.append(Slot(f, L.label_for(rng, lang, f), value, expected, 2 if f == "零件名称" else 1))
    for label, value in L.extras(rng, lang, n_extras):
        slots.append(Slot(None, label, value, None))
    rng.shuffle(slots)
    slots.append(Slot("company", None, L.company(rng, lang), None, 2))
    return slots


def pack(slots, per_band):
    bands, cur, used = [], [], 0
    for s in slots:
        if cur and used + s.weight > per_band:
            bands.append(cur)
            cur, used = [], 0
        cur.append(s)
        used += s.weight
    if cur:
        bands.append(cur)
    return bands


def build(rng, lang, placement, values, right, bottom, *, width=180.0, placeholders=(), n_extras=4,
          attrib=False, mtext=False, omit=(), tight=False, label_h=3.5, value_h=None):
    """Returns (Table, expected fields). (right, bottom) is the block's lower-right corner."""
    value_h = value_h or rng.choice([3.5, 3.5, 5.0]) if lang == "cn" else value_h or 3.5
    slots = make_slots(rng, lang, values, placeholders, n_extras, omit)
    bands = pack(slots, 3)
    table = Table("title")
    x0 = right - width
    y = bottom
    row_h = rng.choice([7.0, 8.0, 9.0])
    for k, band in enumerate(reversed(bands)):  # built bottom-up; the first band ends on top
        kind = rng.choice(PLACEMENTS) if placement == "mixed" else placement
        if kind == "above" and k % 2:
            # value-over-label bands alternate with label-beside-value ones: stacked directly,
            # every label row would sit on the next band's values and the direction be anyone's guess
            kind = "right"
        total = sum(s.weight for s in band)
        x = x0
        band_h = {"below": 2 * row_h, "above": 2 * row_h, "corner": 1.6 * row_h, "twoline": 1.6 * row_h}.get(kind, row_h)
        for k, s in enumerate(band):
            w = width * s.weight / total if k < len(band) - 1 else right - x
            _slot(rng, table, kind, s, x, y, w, band_h, lang, label_h, value_h, attrib, mtext, tight)
            x += w
        y += band_h
    expected = {s.field: s.expected for s in slots if s.field and s.field != "company"}
    for f in omit:
        expected[f] = ""  # no cell for it: nothing may be read for it either
    return table, expected


def _slot(rng, table, kind, s, x, y, w, h, lang, label_h, value_h, attrib, mtext, tight):
    tag = ATTRIB_TAGS.get(s.field) if attrib and s.field else None
    if s.label is None:  # the company cell
        table.cells.append(Rect(x, y, x + w, y + h))
        table.texts.append(Text(x + w / 2, y + h / 2, fit(s.value, min(5.0, h * 0.5), w - 2), s.value,
                                align="center", role="other"))
        return
    pad = 1.2
    label_h = fit(s.label, label_h, w - 2 * pad)
    if kind == "right":
        lw = min(w * 0.4, max(12.0, 0.75 * label_h * len(s.label) + 2 * pad))
        table.cells += [Rect(x, y, x + lw, y + h), Rect(x + lw, y, x + w, y + h)]
        lh = fit(s.label, label_h, lw - 2 * pad)
        vh = fit(s.value, min(value_h, h * 0.6), w - lw - 2 * pad)
        if tight:
            # label against the rule on its right, value against the same rule on its left
            table.texts.append(Text(x + lw - 0.7, y + h / 2, lh, s.label, align="right", role="label"))
            vx, va = x + lw + 0.7, "left"
        else:
            table.texts.append(Text(x + lw / 2, y + h / 2, lh, s.label, align="center", role="label"))
            vx, va = (x + lw + pad, "left") if rng.random() < 0.5 else (x + lw + (w - lw) / 2, "center")
        table.texts.append(Text(vx, y + h / 2, vh, s.value, align=va, role="value",
                                attrib_tag=tag, mtext=mtext and rng.random() < 0.5))
    elif kind in ("below", "above"):
        # the label row is the narrower of the pair, in smaller print, as printed forms have it
        lh_row, vh_row = 0.4 * h, 0.6 * h
        label_y, value_y = (y + vh_row, y) if kind == "below" else (y, y + lh_row)
        table.cells += [Rect(x, label_y, x + w, label_y + lh_row), Rect(x, value_y, x + w, value_y + vh_row)]
        table.texts.append(Text(x + w / 2, label_y + lh_row / 2, fit(s.label, min(label_h, 0.6 * lh_row), w - 2 * pad),
                                s.label, align="center", role="label"))
        table.texts.append(Text(x + w / 2, value_y + vh_row / 2, fit(s.value, min(value_h, vh_row * 0.6), w - 2 * pad),
                                s.value, align="center", role="value", attrib_tag=tag))
    elif kind == "corner":
        table.cells.append(Rect(x, y, x + w, y + h))
        table.texts.append(Text(x + 0.8, y + h - 0.8, 2.0, s.label, align="left", valign="top", role="label"))
        table.texts.append(Text(x + w / 2, y + h * 0.42, fit(s.value, min(value_h, h * 0.45), w - 2 * pad), s.value, align="center",
                                role="value", attrib_tag=tag))
    elif kind == "twoline":
        table.cells.append(Rect(x, y, x + w, y + h))
        if mtext and not tag and rng.random() < 0.5:
            t = Text(x + w / 2, y + h / 2, label_h, s.label + "\n" + s.value, align="center", role="value",
                     mtext=True)
            t.dxf = twoline_mtext(rng, s.label, s.value)
            table.texts.append(t)
            return
        table.texts.append(Text(x + w / 2, y + h * 0.72, label_h, s.label, align="center", role="label"))
        table.texts.append(Text(x + w / 2, y + h * 0.3, fit(s.value, min(value_h, h * 0.35), w - 2 * pad), s.value, align="center",
                                role="value", attrib_tag=tag))
    else:  # colon: label and value in one text
        table.cells.append(Rect(x, y, x + w, y + h))
        sep = L.colon(rng, lang)
        plain = s.label + sep + s.value
        label_h = fit(plain + "  ", label_h, w - 2 * pad)
        if tag or rng.random() < 0.25:
            # the value continues in a text of its own right after "label："
            table.texts.append(Text(x + pad, y + h / 2, label_h, s.label + sep.strip(), role="label"))
            vx = x + pad + label_h * text_units(s.label + sep.strip()) + 1.5
            table.texts.append(Text(vx, y + h / 2, label_h, s.value, role="value", attrib_tag=tag))
            return
        t = Text(x + pad, y + h / 2, label_h, plain, role="value")
        if mtext:
            t.mtext = True
            t.dxf = colon_mtext(rng, s.label, sep, s.value)
        table.texts.append(t)
