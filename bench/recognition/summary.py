#!/usr/bin/python3
"""A markdown table of kept score.py --json figures, per family, for before/after notes.

Usage:
  bench/recognition/summary.py LABEL=figures.json [LABEL=figures.json ...] [--formats]

One row per family (or per format with --formats) of every file: fields exact %, values exact %
(fields whose answer is not empty), BOM F1, wrong records flagged %, right records flagged %,
seconds per drawing.
"""
import json
import sys


def pct(v):
    return "-" if v is None else f"{100 * v:.0f}"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    key = "formats" if "--formats" in sys.argv else "families"
    if not args:
        sys.exit(__doc__)
    print("| corpus | family | dwg | fields exact % | values exact % | BOM F1 | wrong flagged % (n) | right flagged % (n) | s/dwg |")
    print("|---|---|---|---|---|---|---|---|---|")
    for arg in args:
        label, path = arg.split("=", 1)
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
        rows = list(d[key].items()) + [("overall", d["overall"])]
        for name, g in rows:
            bom = "-" if g.get("rows", "").startswith("0/0 (+0)") else f"{g['bom_f1']:.2f}"
            print(f"| {label} | {name} | {g['drawings']} | {pct(g['fields_exact'])} | {pct(g.get('values_exact'))} | {bom} | "
                  f"{pct(g.get('wrong_flagged'))} ({g.get('wrong_records', 0)}) | "
                  f"{pct(g.get('right_flagged'))} ({g.get('right_records', 0)}) | {g['sec_per_drawing']:.2f} |")


if __name__ == "__main__":
    main()
