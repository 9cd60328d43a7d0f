#!/usr/bin/python3
"""The reference for the preview's text placement: writes a drawing with one
text per cell (TEXT in every horizontal x vertical alignment, MIDDLE, ALIGNED,
FIT, MTEXT at attachments 1-9, rotated texts), renders it with ezdxf's drawing
add-on through matplotlib, and writes each cell's ink box in drawing units.

usage: reference.py OUT_DIR  ->  OUT_DIR/texts.dxf, OUT_DIR/reference.png,
OUT_DIR/reference.json {"cell": [w, h], "scale": px per unit, "cases": [...]}
"""
import json
import math
import sys

import ezdxf
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402

CELL_W, CELL_H = 240.0, 160.0
COLUMNS = 6
HEIGHT = 10.0
SCALE = 2.0  # pixels per drawing unit
WORD = "HXHXH"  # capitals only: the ink spans the cap height exactly

H_NAMES = {0: "LEFT", 1: "CENTER", 2: "RIGHT", 3: "ALIGNED", 4: "MIDDLE", 5: "FIT"}
V_NAMES = {0: "BASELINE", 1: "BOTTOM", 2: "MIDDLE", 3: "TOP"}


def cases():
    out = []
    for v in (0, 1, 2, 3):
        for h in (0, 1, 2):
            out.append({"name": f"TEXT {H_NAMES[h]} {V_NAMES[v]}", "kind": "text", "h": h, "v": v, "rot": 0})
    out.append({"name": "TEXT MIDDLE", "kind": "text", "h": 4, "v": 0, "rot": 0})
    out.append({"name": "TEXT ALIGNED", "kind": "text", "h": 3, "v": 0, "rot": 0, "span": 150})
    out.append({"name": "TEXT FIT", "kind": "text", "h": 5, "v": 0, "rot": 0, "span": 150})
    for a in range(1, 10):
        out.append({"name": f"MTEXT {a}", "kind": "mtext", "attach": a, "rot": 0})
    out.append({"name": "MTEXT 7 two lines", "kind": "mtext", "attach": 7, "rot": 0, "lines": 2})
    out.append({"name": "MTEXT 1 two lines", "kind": "mtext", "attach": 1, "rot": 0, "lines": 2})
    out.append({"name": "TEXT LEFT BASELINE 30", "kind": "text", "h": 0, "v": 0, "rot": 30})
    out.append({"name": "TEXT CENTER MIDDLE 90", "kind": "text", "h": 1, "v": 2, "rot": 90})
    out.append({"name": "TEXT RIGHT TOP 45", "kind": "text", "h": 2, "v": 3, "rot": 45})
    out.append({"name": "MTEXT 5 rotated 60", "kind": "mtext", "attach": 5, "rot": 60})
    return out


def main():
    out_dir = sys.argv[1]
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    table = cases()
    rows = math.ceil(len(table) / COLUMNS)
    for i, c in enumerate(table):
        col, row = i % COLUMNS, i // COLUMNS
        x0, y0 = col * CELL_W, (rows - 1 - row) * CELL_H
        c["cell"] = [x0, y0, x0 + CELL_W, y0 + CELL_H]
        px, py = x0 + CELL_W / 2, y0 + CELL_H / 2
        if c["kind"] == "text":
            t = msp.add_text(WORD, dxfattribs={"height": HEIGHT, "rotation": c["rot"], "color": 5})
            t.dxf.halign = c["h"]
            t.dxf.valign = c["v"]
            if c["h"] in (3, 5):
                half = c["span"] / 2
                t.dxf.insert = (px - half, py)
                t.dxf.align_point = (px + half, py)
            else:
                t.dxf.insert = (px, py)
                t.dxf.align_point = (px, py)
        else:
            text = WORD if c.get("lines", 1) == 1 else WORD + "\\P" + WORD
            m = msp.add_mtext(text, dxfattribs={"char_height": HEIGHT, "attachment_point": c["attach"],
                                                "insert": (px, py), "rotation": c["rot"], "color": 5})
            m.dxf.width = 0
    # Four dots at the drawing's corners fix its extents for both renderers.
    total_w, total_h = COLUMNS * CELL_W, rows * CELL_H
    for x, y in ((0, 0), (total_w, 0), (0, total_h), (total_w, total_h)):
        msp.add_line((x, y), (x + 0.01, y))
    doc.saveas(f"{out_dir}/texts.dxf")

    fig = plt.figure(figsize=(total_w * SCALE / 100, total_h * SCALE / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ctx = RenderContext(doc)
    ctx.set_current_layout(msp)
    ctx.current_layout_properties.set_colors("#ffffff")
    Frontend(ctx, MatplotlibBackend(ax)).draw_layout(msp, finalize=False)
    ax.set_xlim(0, total_w)
    ax.set_ylim(0, total_h)
    ax.set_aspect("auto")
    fig.savefig(f"{out_dir}/reference.png", dpi=100, facecolor="white")
    plt.close(fig)

    image = plt.imread(f"{out_dir}/reference.png")
    ink = image[:, :, :3].mean(axis=2) < 0.6
    height_px = ink.shape[0]
    for c in table:
        x0, y0, x1, y1 = c["cell"]
        # Pixel rows run downwards from the drawing's top.
        r0, r1 = int(round((total_h - y1) * SCALE)), int(round((total_h - y0) * SCALE))
        k0, k1 = int(round(x0 * SCALE)), int(round(x1 * SCALE))
        part = ink[r0 + 2:r1 - 2, k0 + 2:k1 - 2]
        ys, xs = np.nonzero(part)
        if len(xs) == 0:
            c["ink"] = None
            continue
        c["ink"] = [x0 + (k0 + 2 - x0 * SCALE + xs.min()) / SCALE,
                    y1 - (r0 + 2 - (total_h - y1) * SCALE + ys.max() + 1) / SCALE,
                    x0 + (k0 + 2 - x0 * SCALE + xs.max() + 1) / SCALE,
                    y1 - (r0 + 2 - (total_h - y1) * SCALE + ys.min()) / SCALE]
        c["centroid"] = [x0 + (k0 + 2 - x0 * SCALE + xs.mean() + 0.5) / SCALE,
                         y1 - (r0 + 2 - (total_h - y1) * SCALE + ys.mean() + 0.5) / SCALE]
    assert height_px == int(round(total_h * SCALE)), (height_px, total_h * SCALE)
    json.dump({"cell": [CELL_W, CELL_H], "height": HEIGHT, "scale": SCALE, "size": [total_w, total_h],
               "cases": table}, open(f"{out_dir}/reference.json", "w"), ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
