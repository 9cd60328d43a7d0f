#!/usr/bin/env python3
"""Writes a plant drawing as users send them: a few detailed sheets side by side
in model space, far from the origin (survey coordinates), for the preview
benchmark.

Usage: dxf_generate_sheets.py OUTPUT.dxf [--sheets 6] [--entities 15000] [--origin -25000000]

Each sheet has the frame, title block and bill of materials of dxf_generate.py
plus dense detail (lines, polylines, circles, arcs, dimension-like texts) up to
the requested number of model-space entities in all. About one entity in six
is a text. Deterministic.
"""
import argparse
import math
import random

from dxf_generate import Writer, write_head, write_sheet, write_tail


def write_detail(w, rnd, model, ox, oy, count):
    for i in range(count):
        x, y = ox + rnd.uniform(30, 640), oy + rnd.uniform(20, 570)
        roll = rnd.random()
        if roll < 0.42:
            a = rnd.choice([0, math.pi / 2, rnd.uniform(0, math.pi)])
            n = rnd.uniform(2, 60)
            w.line(model, x, y, x + n * math.cos(a), y + n * math.sin(a))
        elif roll < 0.60:
            pts = [(x, y)]
            for k in range(rnd.randint(3, 8)):
                px, py = pts[-1]
                pts.append((px + rnd.uniform(-20, 20), py) if k % 2 else (px, py + rnd.uniform(-20, 20)))
            w.lwpolyline(model, pts, rnd.random() < 0.3)
        elif roll < 0.72:
            w.circle(model, x, y, rnd.uniform(0.5, 15))
        elif roll < 0.84:
            a0 = rnd.uniform(0, 360)
            w.arc(model, x, y, rnd.uniform(1, 20), a0, a0 + rnd.uniform(20, 300))
        else:
            w.text(model, x, y, rnd.choice([2.5, 2.5, 3.5, 5.0]),
                   rnd.choice([f"Ø{rnd.randint(5, 200)}", f"{rnd.randint(10, 900)}", "DN50", "B-B", "3×M12",
                               f"EL+{rnd.uniform(0, 30):.3f}", "管道支架"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("output")
    ap.add_argument("--sheets", type=int, default=6)
    ap.add_argument("--entities", type=int, default=15000)
    ap.add_argument("--origin", type=float, default=-25_000_000.0)
    args = ap.parse_args()
    rnd = random.Random(20261216)
    ox0 = oy0 = args.origin
    cols = min(args.sheets, 3)
    rows = math.ceil(args.sheets / cols)
    # write_sheet's own content: about 100 top-level entities and 30 part symbols of 5.
    per_sheet = max(0, args.entities // args.sheets - 280)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        w = Writer(f)
        records = write_head(w, (ox0, oy0), (ox0 + cols * 900, oy0 + rows * 700))
        model = records["*Model_Space"]
        for index in range(args.sheets):
            ox, oy = ox0 + (index % cols) * 900, oy0 + (index // cols) * 700
            write_sheet(w, rnd, index, ox, oy, model)
            write_detail(w, rnd, model, ox, oy, per_sheet)
        write_tail(w, records)
    print(f"{args.output}: {args.sheets} sheets")


if __name__ == "__main__":
    main()
