"""Writes sheets as a vector PDF through cairo: one page per sheet.

rotation 0:  the page has the sheet's size
rotation 90: a portrait page with the sheet drawn sideways on it (as a plotter
             feeding A3 long edge first prints it)
page_rotate: a /Rotate entry set afterwards with qpdf (270 turns a sideways
             sheet upright in a viewer; 90 on an upright sheet turns it away)
outlined:    texts drawn as filled glyph outlines, as plotters with stroke fonts
             do: the page has no text layer and must be read by OCR
"""
import math
import os
import subprocess

import cairo

PT = 72.0 / 25.4
FONT = "Noto Sans CJK SC"
EM = 1.0  # font size per text height: CJK glyphs fill the height, Latin capitals 0.72 of it


def write(path, sheets, rotations=None, page_rotate=0, outlined=False):
    if page_rotate:
        tmp = path + ".unrotated.pdf"
        write(tmp, sheets, rotations, 0, outlined)
        subprocess.run(["qpdf", tmp, path, f"--rotate={page_rotate}"], check=True)
        os.remove(tmp)
        return
    rotations = rotations or [0] * len(sheets)
    first = sheets[0]
    surface = cairo.PDFSurface(path, *(_page_size(first, rotations[0])))
    ctx = cairo.Context(surface)
    for k, sheet in enumerate(sheets):
        w, h = _page_size(sheet, rotations[k])
        surface.set_size(w, h)
        ctx.save()
        if rotations[k] == 90:
            ctx.translate(w, 0)
            ctx.rotate(math.pi / 2)
        _draw(ctx, sheet, outlined)
        ctx.restore()
        ctx.show_page()
    surface.finish()


def _page_size(sheet, rotation):
    w, h = sheet.width * PT, sheet.height * PT
    return (h, w) if rotation == 90 else (w, h)


def _draw(ctx, sheet, outlined):
    H = sheet.height

    def p(x, y):
        return x * PT, (H - y) * PT

    ctx.set_source_rgb(0, 0, 0)
    ctx.set_line_cap(cairo.LINE_CAP_SQUARE)
    ctx.set_line_width(0.5 * PT)
    for x1, y1, x2, y2 in sheet.lines:
        ctx.move_to(*p(x1, y1))
        ctx.line_to(*p(x2, y2))
    ctx.stroke()
    ctx.set_line_width(0.35 * PT)
    for cx, cy, r in sheet.circles:
        ctx.new_sub_path()
        ctx.arc(*p(cx, cy), r * PT, 0, 2 * math.pi)
    ctx.stroke()
    for table in sheet.tables:
        for x1, y1, x2, y2 in table.segments():
            ctx.move_to(*p(x1, y1))
            ctx.line_to(*p(x2, y2))
    ctx.stroke()
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    for t in sheet.all_texts():
        lines = t.plain.split("\n")
        step = 1.6 * t.height
        top = t.y + step * (len(lines) - 1) / 2
        for k, line in enumerate(lines):
            _text(ctx, p, t, line, top - k * step, outlined)


def _text(ctx, p, t, s, y, outlined):
    if not s:
        return
    ctx.set_font_size(t.height / EM * PT)
    ext = ctx.text_extents(s)
    width = ext.x_advance / PT
    x = t.x - (width / 2 if t.align == "center" else width if t.align == "right" else 0)
    base = y - t.height / 2 if t.valign == "middle" else y - t.height if t.valign == "top" else y
    ctx.move_to(*p(x, base))
    if outlined:
        ctx.text_path(s)
        ctx.fill()
    else:
        ctx.show_text(s)
