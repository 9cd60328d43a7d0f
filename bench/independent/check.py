#!/usr/bin/python3
"""Checks a generated corpus against itself: every non-empty answer value (title-block fields and
BOM cells) must be printed on its sheet, so a miss in the scores is the engine's and not the
generator's. DXF: the texts, MTEXTs and ATTRIBs of model space; vector PDF: pdftotext. Scans,
photos and sheets without a usable text layer (Type 3 fonts) are skipped.

Usage: bench/independent/check.py CORPUS_DIR
"""
import json
import os
import re
import subprocess
import sys


def _unescape(s):
    """R2000 and older DXF keep non-ASCII text as \\U+XXXX escapes."""
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)


def dxf_texts(path):
    import ezdxf
    doc = ezdxf.readfile(path)
    out = []
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "TEXT":
            out.append(e.dxf.text)
        elif t == "MTEXT":
            out.append(e.plain_text())
        elif t == "INSERT":
            out += [a.dxf.text for a in e.attribs]
    return [_unescape(t) for t in out]


def main():
    root = sys.argv[1]
    bad = checked = skipped = 0
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(".answer.json"):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                a = json.load(f)
            drawing = os.path.join(dirpath, name[: -len(".answer.json")])
            kind = a["writer"]["kind"]
            if kind == "scan" or a["writer"].get("fonttype") == 3:
                skipped += 1
                continue
            if kind == "dxf":
                texts = dxf_texts(drawing)
                blob = "\n".join(texts)
            else:
                blob = subprocess.run(["pdftotext", "-raw", drawing, "-"], capture_output=True, text=True).stdout
                texts = blob.splitlines()
            squeezed = re.sub(r"\s+", "", blob)
            checked += 1
            for sheet in a["sheets"]:
                values = [v for v in sheet["fields"].values() if v]
                values += [v for row in sheet["bom"] for v in row.values() if v]
                for v in values:
                    if v not in blob and re.sub(r"\s+", "", v) not in squeezed:
                        bad += 1
                        print(f"{drawing}: {v!r} is not printed on the sheet")
    print(f"{checked} drawings checked, {skipped} skipped (scans, Type 3), {bad} values missing")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
