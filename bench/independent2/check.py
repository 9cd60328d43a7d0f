#!/usr/bin/python3
"""Checks the generator against itself: every non-empty answer value (title-block fields and BOM
cells) must be printed on its sheet. DXF texts are read with ezdxf (TEXT, MTEXT, every layout), PDF
text layers with pdftotext. A value wrapped onto several lines passes when each of its words is
printed. A DWG is read back through the DXF-to-DWG converter's sibling dwg2dxf when it is there.
Drawings without text to read (text as outlines, scans, photographs) are counted as skipped; Type 3 pages are checked and reported apart, since their text layer may be incomplete.

Usage: bench/independent2/check.py CORPUS_DIR
"""
import json
import os
import subprocess
import sys
import unicodedata


def norm(s):
    return "".join(unicodedata.normalize("NFKC", s).split())


def dxf_pages(path):
    import ezdxf
    doc = ezdxf.readfile(path)
    out = []
    for layout in doc.layouts:
        for e in layout:
            if e.dxftype() == "TEXT":
                out.append(e.dxf.text)
            elif e.dxftype() == "MTEXT":
                out.append(e.plain_text())
    return ["\n".join(out)]


DWG2DXF = "/tmp/libredwg-build/dwg2dxf"


def dwg_pages(path):
    """A DWG read back through the converter's DXF writer, when it is on this machine."""
    import tempfile
    from ezdxf import recover
    with tempfile.TemporaryDirectory() as tmp:
        back = os.path.join(tmp, "back.dxf")
        subprocess.run([DWG2DXF, "-y", "-o", back, path], capture_output=True)
        doc, _ = recover.readfile(back)
    out = [e.dxf.text if e.dxftype() == "TEXT" else e.plain_text() for layout in doc.layouts for e in layout
           if e.dxftype() in ("TEXT", "MTEXT")]
    return ["\n".join(out)]


def pdf_pages(path):
    n = int([l for l in subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout.splitlines()
             if l.startswith("Pages:")][0].split()[1])
    return [subprocess.run(["pdftotext", "-f", str(k), "-l", str(k), path, "-"], capture_output=True,
                           text=True).stdout for k in range(1, n + 1)]


def missing(answer, pages):
    bad = []
    for k, sh in enumerate(answer["sheets"]):
        page = norm(pages[min(k, len(pages) - 1)] if answer["writer"]["kind"] == "pdf" else pages[0])
        values = [("field " + f, v) for f, v in sh["fields"].items()]
        values += [(f"bom row {r.get('seq', '?')} {c}", v) for r in sh["bom"] for c, v in r.items()]
        for what, v in values:
            if v and not all(norm(w) in page for w in v.split()):
                bad.append(f"sheet {k}: {what} = {v!r}")
    return bad


def main():
    root = sys.argv[1]
    checked = skipped = failed = 0
    type3 = []
    for d, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith(".answer.json"):
                continue
            with open(os.path.join(d, name), encoding="utf-8") as f:
                a = json.load(f)
            path = os.path.join(d, a["file"])
            w = a["writer"]
            if w["kind"] == "scan" or w.get("text") == "outlines" or (w["kind"] == "dwg" and not os.path.exists(DWG2DXF)):
                skipped += 1
                continue
            pages = {"dxf": dxf_pages, "dwg": dwg_pages}.get(w["kind"], pdf_pages)(path)
            bad = missing(a, pages)
            if w.get("fonttype") == 3:
                type3.append((a["file"], len(bad)))
                continue
            checked += 1
            if bad:
                failed += 1
                print(f"{path}:")
                for b in bad:
                    print("   ", b)
    for f, n in type3:
        print(f"type 3 page {f}: {n} values not in the text layer" if n else f"type 3 page {f}: all values in the text layer")
    print(f"{checked} checked, {failed} with a value not printed, {skipped} skipped (no text to read), "
          f"{len(type3)} Type 3 reported")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
