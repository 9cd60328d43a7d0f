#!/usr/bin/python3
"""Independent drawing families: title blocks and parts lists laid out from the recognition
issue's failure patterns, written by other writers than the team corpus (ezdxf with other
layouts, matplotlib Type 42 / Type 3 PDF, hand-written PostScript through ghostscript,
LibreOffice Draw, ghostscript-rasterised scans and simulated phone photographs).

Usage:
  bench/independent/generate.py OUT --half tune|holdout [--seed N] [--count K] [--family NAME ...]

Drawings land in OUT/<family>/<family>-NNN.{dxf,pdf}, each beside <drawing>.answer.json in the
format of bench/recognition/recog/answers.py, so bench/recognition/score.py scores them. The two
halves use different seeds, different halves of every content list and different layout
variations (label spellings, DXF versions, skew ranges, sheet sizes); tune on "tune", report on
"holdout". Same seed and half, same corpus.
"""
import argparse
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from independent import blocks, spoil, writers  # noqa: E402
from independent.model import Content, Sheet, frame, part_view  # noqa: E402

HALF_SALT = {"tune": 0, "holdout": 7_919_011}

FAMILIES = {
    "dxf-gb-full": "GB/T 10609.1 block whose name, number and material cells carry no label; 明细栏 above it",
    "dxf-iso7200": "ISO 7200 field layout with a material/mass/qty strip; some sheets without labels in the big cells",
    "dxf-asme": "ASME-like block; half the sheets with abbreviations PART: MATL: WT: QTY: DWG: REV:",
    "dxf-lang": "German, French or Japanese labels and parts-list headers",
    "dxf-bilingual": "labels and BOM headers as Chinese over English in one MTEXT (图号\\PDWG NO.)",
    "dxf-attdef": "values as ATTRIBs of a block, some left at their ATTDEF default (must read empty)",
    "dxf-rot90": "the whole sheet turned 90° in model space",
    "dxf-bom2col": "25-45 BOM rows, continued in a second column left of the title block with its own header",
    "dxf-empty-abut": "empty value cells beside full ones; a number written as two abutting TEXTs",
    "pdf-mpl42": "matplotlib PDF, TrueType (Type 42) fonts",
    "pdf-mpl3": "matplotlib PDF, Type 3 fonts",
    "pdf-ps": "hand-written PostScript through ghostscript (Latin texts)",
    "pdf-office": "LibreOffice Draw headless from a flat ODF drawing",
    "pdf-outlined-labels": "values in the text layer, labels as glyph outlines only",
    "scan-200-thin": "clean 200 dpi scan of a plain labelled block, rules about one pixel wide",
    "scan-150-skew": "150 dpi scan, skewed",
    "scan-300-en": "300 dpi scan of an English block",
    "scan-200-bw-skew": "200 dpi black-and-white scan, skewed about 1.5°",
    "photo": "phone photograph: perspective, uneven light, JPEG quality 60",
}


def _sheet(rng, half, size=None):
    sizes = {"A3": (420, 297), "A2": (594, 420), "A4L": (297, 210)}
    if size is None:
        size = "A3" if half == "tune" else rng.choice(["A3", "A3", "A2"])
    w, h = sizes[size]
    s = Sheet(w, h)
    box = frame(s, left=25 if size != "A4L" else 20)
    return s, box, size


def _with_bom(s, box, c, style, rows_n, xr, y_top_of_block, prefix, mtext_header=False):
    rows = c.bom_rows(rows_n, prefix)
    out, _, _ = blocks.bom_table(s, xr, y_top_of_block, rows, style, mtext_header=mtext_header)
    return out


def _block_top(s, before):
    """Highest y among lines added after index `before` (the block just drawn)."""
    return max(max(l[1], l[3]) for l in s.lines[before:])


def build(family, rng, half):
    """Returns (sheet, fields, bom, tags, extra writer options)."""
    tags, opts = [], {"half": half}
    lang = "cn"
    if family in ("dxf-iso7200", "dxf-asme", "pdf-ps", "scan-300-en"):
        lang = "en"
    if family == "dxf-lang":
        lang = rng.choice(["de", "fr", "ja"])
        tags.append(f"lang-{lang}")
    c = Content(rng, lang, half)
    s, (x0, y0, x1, y1), size = _sheet(rng, half, "A3" if family.startswith(("scan", "photo")) else None)
    tags.append(f"size-{size}")
    part_view(s, rng, x0, y0, x1, y1)
    prefix = c.number().rsplit("-", 1)[0] if "-" in c.number() else "P"
    mtext_header = False
    bom_style = {"cn": "cn", "en": "en", "de": "de", "fr": "fr", "ja": "ja"}[lang]
    if family in ("dxf-gb-full", "dxf-bom2col"):
        kind = "gb_full"
    elif family in ("dxf-iso7200",):
        kind = "iso7200"
        opts["unlabelled"] = rng.random() < 0.35
        if opts["unlabelled"]:
            tags.append("unlabelled")
    elif family in ("dxf-asme", "pdf-ps", "scan-300-en"):
        kind = rng.choice(["asme", "iso7200"]) if family != "dxf-asme" else "asme"
        opts["abbrev"] = family == "dxf-asme" and rng.random() < 0.5
        if opts["abbrev"]:
            tags.append("abbrev")
        opts["empty_weight"] = rng.random() < 0.3
    elif family == "dxf-lang":
        kind = "lang"
    elif family == "dxf-bilingual":
        kind, bom_style, mtext_header = "bilingual", "bilingual", True
    elif family == "dxf-attdef":
        kind = "attdef"
    elif family == "dxf-empty-abut":
        kind = "empty_abut"
    elif family == "pdf-outlined-labels":
        kind = rng.choice(["gb_plain", "bilingual"])
        if kind == "bilingual":
            bom_style, mtext_header = "bilingual", True
    elif family == "dxf-rot90":
        kind = rng.choice(["gb_plain", "gb_full"])
    elif family in ("pdf-mpl42", "pdf-mpl3", "pdf-office"):
        kind = rng.choice(["gb_plain", "gb_full", "gb_plain"])
    else:  # scans and photos of a plain labelled GB block
        kind = "gb_plain"
        opts["row_h"] = 8 if half == "tune" else 7
    tags.append(f"tb-{kind}")
    before = len(s.lines)
    fields = blocks.BLOCKS[kind](s, x1, y0, c, opts)
    top = _block_top(s, before)
    bom = []
    if family == "dxf-bom2col":
        n = rng.randrange(25, 46)
        rows = c.bom_rows(n, prefix)
        rh = 7.0
        first = int((y1 - top - 7) // rh) - 1
        first = min(first, n - 5)
        out1, _, _ = blocks.bom_table(s, x1, top, rows[:first], "cn")
        block_w = 180
        out2, _, _ = blocks.bom_table(s, x1 - block_w, y0, rows[first:], "cn")
        bom = out1 + out2
        tags.append(f"bom-rows-{n}")
    elif family == "dxf-empty-abut" or rng.random() < 0.85:
        n = rng.randrange(3, 10) if not family.startswith(("scan", "photo")) else rng.randrange(3, 7)
        bom = _with_bom(s, (x0, y0, x1, y1), c, bom_style, n, x1, top, prefix, mtext_header)
        tags.append("bom-above")
    else:
        tags.append("bom-none")
    return s, fields, bom, tags, opts


def write(family, sheet, path_base, rng, half):
    """Writes the drawing; returns (path, writer kind, writer settings)."""
    if family.startswith("dxf"):
        version = "R2010" if half == "tune" else rng.choice(["R2000", "R2018", "R2010"])
        path = path_base + ".dxf"
        mt = family == "dxf-lang" and rng.random() < 0.5
        writers.write_dxf(sheet, path, version=version, rotate90=family == "dxf-rot90", use_mtext_values=mt,
                          polyline_rules=rng.random() < 0.3)
        return path, "dxf", {"writer": "ezdxf", "version": version, "mtext_values": mt}
    path = path_base + ".pdf"
    if family in ("pdf-mpl42", "pdf-mpl3"):
        ft = 42 if family == "pdf-mpl42" else 3
        writers.write_mpl_pdf(sheet, path, fonttype=ft)
        return path, "pdf", {"writer": "matplotlib", "fonttype": ft}
    if family == "pdf-outlined-labels":
        writers.write_mpl_pdf(sheet, path, fonttype=42, outline_labels=True)
        return path, "pdf", {"writer": "matplotlib", "fonttype": 42, "labels": "outlines"}
    if family == "pdf-ps":
        writers.write_ps_pdf(sheet, path)
        return path, "pdf", {"writer": "postscript+ghostscript"}
    if family == "pdf-office":
        writers.write_odg_pdf(sheet, path)
        return path, "pdf", {"writer": "libreoffice-draw"}
    # scans and photos: a clean vector page first, then rasterised and spoiled
    vector = path_base + ".vector.pdf"
    thin = family == "scan-200-thin"
    if thin:
        sheet.lines = [(a, b, c_, d, 0.12 if w < 0.4 else 0.25) for a, b, c_, d, w in sheet.lines]
    writers.write_mpl_pdf(sheet, vector, fonttype=42)
    lo, hi = (0.5, 1.2) if half == "tune" else (0.9, 2.0)
    settings = {"writer": "matplotlib+ghostscript+PIL"}
    try:
        if family == "scan-200-thin":
            spoil.scan(vector, path, rng, dpi=200, skew=0.0, noise=3.0)
            settings.update(dpi=200, skew=0.0)
        elif family == "scan-150-skew":
            sk = rng.choice([-1, 1]) * rng.uniform(lo, hi)
            spoil.scan(vector, path, rng, dpi=150, skew=sk, blur=0.3)
            settings.update(dpi=150, skew=round(sk, 2))
        elif family == "scan-300-en":
            sk = rng.uniform(-0.6, 0.6)
            spoil.scan(vector, path, rng, dpi=300, skew=sk)
            settings.update(dpi=300, skew=round(sk, 2))
        elif family == "scan-200-bw-skew":
            sk = rng.choice([-1, 1]) * rng.uniform(1.3, 1.7)
            spoil.scan(vector, path, rng, dpi=200, skew=sk, bw=True, blur=0.4)
            settings.update(dpi=200, skew=round(sk, 2), bw=True)
        elif family == "photo":
            spoil.photo(vector, path, rng, dpi=rng.choice([150, 170, 200]), quality=60)
            settings.update(photo=True, jpeg_quality=60)
    finally:
        os.remove(vector)
    return path, "scan", settings


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--half", choices=["tune", "holdout"], required=True)
    ap.add_argument("--seed", type=int, default=30)
    ap.add_argument("--count", type=int, default=10, help="drawings per family (default 10)")
    ap.add_argument("--family", nargs="*", choices=sorted(FAMILIES))
    a = ap.parse_args()
    fams = a.family or list(FAMILIES)
    total = 0
    for fi, fam in enumerate(sorted(fams)):
        folder = os.path.join(a.out, fam)
        os.makedirs(folder, exist_ok=True)
        for k in range(a.count):
            rng = random.Random(f"{a.seed}/{HALF_SALT[a.half]}/{fam}/{k}")
            sheet, fields, bom, tags, _ = build(fam, rng, a.half)
            base = os.path.join(folder, f"{fam}-{k + 1:03d}")
            path, kind, settings = write(fam, sheet, base, rng, a.half)
            doc = {"file": os.path.basename(path), "family": fam, "tags": [kind] + tags + [f"half-{a.half}"],
                   "writer": dict(settings, kind=kind, half=a.half, seed=a.seed),
                   "sheets": [{"layout": "Model", "page_index": 0, "fields": fields, "bom": bom}]}
            with open(path + ".answer.json", "w", encoding="utf-8") as f:
                json.dump(doc, f, ensure_ascii=False, indent=1)
            total += 1
        print(f"{fam}: {a.count}", flush=True)
    print(f"{total} drawings in {a.out} ({a.half} half, seed {a.seed})")


if __name__ == "__main__":
    main()
