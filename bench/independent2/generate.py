#!/usr/bin/python3
"""A second set of independent drawing families: title blocks and parts lists drawn the way
German, Slavic, Chinese, Japanese, Spanish, Italian and Vietnamese shops and 3D-CAD exports lay
them out, written by ezdxf, a DXF-to-DWG converter, matplotlib (Type 42, Type 3, text as
outlines), hand-written PostScript through ghostscript and LibreOffice Draw, and turned into
scans and phone photographs.

Usage:
  bench/independent2/generate.py OUT --half tune|holdout [--seed N] [--count K] [--family NAME ...]

Drawings land in OUT/<family>/<family>-NNN.{dxf,dwg,pdf}, each beside <drawing>.answer.json (the
format of bench/recognition/recog/answers.py). Same seed and half, same corpus.
"""
import argparse
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import blocks  # noqa: E402
import spoil  # noqa: E402
import writers  # noqa: E402
from sheets import NAMES, SIZES, Content, Sheet, frame, part_view  # noqa: E402

HALF_SALT = {"tune": "t", "holdout": "h-52813"}

FAMILIES = {
    "dxf-din": "DIN 6771-1 style block (Benennung, Zeichnungsnummer, Werkstoff, Masse, Maßstab, Blatt) under a change table",
    "dxf-slavic": "ISO 7200 style block with Slovenian, Czech or Polish labels (Naziv, Št. risbe, Název, Nr rysunku, ...)",
    "dxf-cn-cells": "GB style block: letter-spaced labels, label and value in one text, label over value in one cell",
    "dxf-cad-bom": "3D-CAD default sheet: ITEM NO. / PART NUMBER / DESCRIPTION / QTY. with wrapped cells, header on top",
    "dwg-r2000": "DWG R2000 (DXF converted): a CAD or DIN block and its parts list",
    "pdf-ja": "JIS style block filled in (図番, 品名, 材質, 数量, 質量, 尺度), 部品欄 above it",
    "pdf-de-sheet2": "German drawing whose Stückliste (Pos. / Menge / Einheit / Benennung / Sachnummer) is on page 2",
    "pdf-outlines": "every text drawn as filled outlines, no text layer at all",
    "pdf-type3-vi": "Vietnamese block (Tên chi tiết, Số bản vẽ, Vật liệu, Khối lượng) in Type 3 fonts",
    "pdf-ps-latin": "Spanish or Italian ISO style block, hand-written PostScript (Latin-1 Helvetica) through ghostscript",
    "pdf-office": "Spanish, Italian or Vietnamese label/value boxes drawn in LibreOffice Draw",
    "scan-din": "DIN block and parts list scanned at 150-300 dpi, skewed",
    "scan-dark": "dark, low-contrast 200 dpi scan of a faded print (GB or JIS block)",
    "photo": "phone photograph of a printed sheet: perspective, uneven light and shadow, blur, JPEG",
}

CODEPAGES = {"de": "ANSI_1252", "en": "ANSI_1252", "sl": "ANSI_1250", "cs": "ANSI_1250", "pl": "ANSI_1250",
             "zh": "ANSI_936", "ja": "ANSI_932"}

SUFFIXES = [", MACHINED", " WELDMENT", ", LEFT HAND", " ASSEMBLY", ", HARDENED AND GROUND"]


def new_sheet(rng, half, big_ok=True):
    size = "A3" if half == "tune" or not big_ok else rng.choice(["A3", "A3", "A2"])
    w, h = SIZES[size]
    s = Sheet(w, h)
    box = frame(s)
    return s, box, size


def draw_block(kind, s, box, c, rng, v, sheet_no=1, sheets=1):
    x0, y0, x1, y1 = box
    if kind == "din":
        return blocks.din(s, x1, y0, c, rng, v, sheet_no=sheet_no, sheets=sheets)
    if kind == "iso":
        return blocks.iso(s, x1, y0, c, rng, v)
    if kind == "office":
        return blocks.office(s, x1, y0, c, rng, v)
    if kind == "gb":
        f, top, _ = blocks.gb_cells(s, x1, y0, c, rng, v)
        return f, top
    if kind == "jis":
        return blocks.jis(s, x1, y0, c, rng, v)
    if kind == "cad":
        return blocks.cad_en(s, x1, y0, c, rng, v)
    raise ValueError(kind)


def cad_rows(c, rng, n):
    rows = c.bom_rows(n, "en")
    for r in rows:
        if r["material"] and rng.random() < 0.45:
            r["name"] += rng.choice(SUFFIXES)
    return rows


def build(family, rng, half):
    """Returns (sheets, answer sheets [(fields, bom)], tags)."""
    v = 0 if half == "tune" else 1
    tags = []
    lang, kind, bom_style, header = None, None, None, "bottom"
    bom_p, rows_n = 0.0, (3, 9)
    std = "eu"
    if family == "dxf-din" or family == "scan-din":
        lang, kind, bom_style, bom_p = "de", "din", "de" if v == 0 else rng.choice(["de", "de2"]), 0.5
    elif family == "dxf-slavic":
        lang = rng.choice(["sl", "cs", "pl"])
        kind, bom_style, bom_p, std = "iso", "en", 0.5, "en"
    elif family == "dxf-cn-cells":
        lang, kind, bom_style, bom_p, std = "zh", "gb", "zh", 0.7, "zh"
    elif family == "dxf-cad-bom":
        lang, kind, bom_style, bom_p, std = "en", "cad", rng.choice(["cad", "cad_mat"]), 1.0, "en"
        header = "top" if (v == 0 or rng.random() < 0.5) else "bottom"
        rows_n = (4, 12)
    elif family == "dwg-r2000":
        lang = rng.choice(["en", "de"])
        kind = "cad" if lang == "en" else "din"
        bom_style, bom_p, std = ("cad" if lang == "en" else "de"), 0.8, ("en" if lang == "en" else "eu")
    elif family == "pdf-ja":
        lang, kind, bom_style, bom_p, std = "ja", "jis", "ja", 0.7, "ja"
    elif family == "pdf-de-sheet2":
        lang, kind, bom_style = "de", "din", ["de", "de2"][v]
    elif family == "pdf-outlines":
        lang = rng.choice(["en", "de", "zh"])
        kind = {"en": "cad", "de": "din", "zh": "gb"}[lang]
        bom_style, bom_p, std = {"en": "cad", "de": "de", "zh": "zh"}[lang], 0.7, {"en": "en", "de": "eu", "zh": "zh"}[lang]
    elif family == "pdf-type3-vi":
        lang, kind = "vi", rng.choice(["iso", "office"])
    elif family == "pdf-ps-latin":
        lang = rng.choice(["es", "it"])
        kind, bom_style, bom_p, std = "iso", "en", 0.5, "en"
    elif family == "pdf-office":
        lang, kind = rng.choice(["es", "it", "vi"]), "office"
    elif family == "scan-dark":
        lang = "zh" if (v == 0 or rng.random() < 0.5) else "ja"
        kind, bom_style, bom_p, std = ("gb", "zh", 0.6, "zh") if lang == "zh" else ("jis", "ja", 0.6, "ja")
        rows_n = (3, 6)
    elif family == "photo":
        lang = rng.choice(["ja", "en"])
        kind, bom_style, bom_p, std = ("jis", "ja", 0.8, "ja") if lang == "ja" else ("cad", "cad", 0.8, "en")
        rows_n = (3, 6)
    tags += [f"lang-{lang}", f"tb-{kind}"]
    c = Content(rng, lang, half)
    raster = family.startswith(("scan", "photo"))
    s, box, size = new_sheet(rng, half, big_ok=not raster and family != "pdf-office")
    s.lang = lang
    tags.append(f"size-{size}")
    x0, y0, x1, y1 = box
    part_view(s, rng, x0, y0, x1, y1, {"zh": "zh", "ja": "ja"}.get(lang, lang))
    two = family == "pdf-de-sheet2"
    fields, top = draw_block(kind, s, box, c, rng, v, 1, 2 if two else 1)
    bom = []
    if family == "pdf-de-sheet2":
        # page 2: the parts list hangs from the top of the frame, the block repeated under it
        s2, box2, _ = new_sheet(random.Random(0), "tune")
        f2, _ = draw_block(kind, s2, box2, c, rng, v, 2, 2)
        n = rng.randrange(10, 26)
        rows = c.bom_rows(n, "eu")
        bx1 = box2[2]
        bom2, _ = blocks.bom(s2, bx1, box2[3], rows, bom_style, header="top", wrap_cells=True)
        tags += ["bom-page2", f"bom-rows-{n}"]
        return [s, s2], [(fields, []), (f2, bom2)], tags
    if rng.random() < bom_p:
        n = rng.randrange(*rows_n)
        names_lang = lang if lang in NAMES else "en"
        if bom_style in ("cad", "cad_mat"):
            rows = cad_rows(c, rng, n)
        elif bom_style == "en" and lang not in ("en",):
            rows = c.bom_rows(n, std, names_lang)
        else:
            rows = c.bom_rows(n, std)
        if header == "top":
            bom, _ = blocks.bom(s, x1, y1, rows, bom_style, header="top")
            tags.append("bom-top")
        else:
            bom, _ = blocks.bom(s, x1, top, rows, bom_style, header="bottom")
            tags.append("bom-above")
        if any(len(t.lines) > 1 for t in s.texts if t.role == "bom"):
            tags.append("bom-wrapped")
    else:
        tags.append("bom-none")
    return [s], [(fields, bom)], tags


def write(family, sheets, base, rng, half, pending):
    """Writes the drawing; returns (path, writer kind, settings) or None when the writer is missing."""
    v = 0 if half == "tune" else 1
    if family.startswith("dxf"):
        version = ["R2010", "R2000"][v] if family != "dxf-slavic" else ["R2000", "R2018"][v]
        mtext = rng.random() < (0.3, 0.6)[v]
        path = base + ".dxf"
        explode = family == "dxf-cad-bom" and any(len(t.lines) > 1 for t in sheets[0].texts if t.role == "bom") \
            and rng.random() < (0.3, 0.7)[v]
        cp = CODEPAGES.get(sheets[0].lang, "ANSI_1252") if version == "R2000" else None
        writers.write_dxf(sheets, path, version=version, mtext=mtext, explode=explode, lwpoly=rng.random() < 0.3,
                          codepage=cp)
        return path, "dxf", {"writer": "ezdxf", "version": version, "mtext_values": mtext, "wrapped_as_texts": explode}
    if family == "dwg-r2000":
        path = base + ".dwg"
        if not writers.write_dwg(sheets, path, mtext=rng.random() < 0.5):
            return None
        return path, "dwg", {"writer": "ezdxf+dxf2dwg", "version": "R2000"}
    path = base + ".pdf"
    if family in ("pdf-ja", "pdf-de-sheet2"):
        writers.write_mpl_pdf(sheets, path, fonttype=42)
        return path, "pdf", {"writer": "matplotlib", "fonttype": 42}
    if family == "pdf-outlines":
        writers.write_mpl_pdf(sheets, path, outlines=True)
        return path, "pdf", {"writer": "matplotlib", "text": "outlines"}
    if family == "pdf-type3-vi":
        writers.write_mpl_pdf(sheets, path, fonttype=3)
        return path, "pdf", {"writer": "matplotlib", "fonttype": 3}
    if family == "pdf-ps-latin":
        writers.write_ps_pdf(sheets, path)
        return path, "pdf", {"writer": "postscript+ghostscript"}
    if family == "pdf-office":
        fodg = base + ".fodg"
        writers.write_fodg(sheets[0], fodg)
        pending.append(fodg)
        return path, "pdf", {"writer": "libreoffice-draw"}
    vector = base + ".vector.pdf"
    writers.write_mpl_pdf(sheets, vector, fonttype=42)
    try:
        if family == "scan-din":
            dpi = rng.choice([[150, 300], [200, 250]][v])
            lo, hi = [(0.2, 1.0), (0.5, 1.5)][v]
            sk = rng.choice([-1, 1]) * rng.uniform(lo, hi)
            img = spoil.scan(writers.rasterise(vector, dpi), rng, skew=sk, blur=0.35 if dpi < 200 else 0.5,
                             bw=rng.random() < 0.25)
            writers.image_pdf(img, path, dpi)
            st = {"dpi": dpi, "skew": round(sk, 2)}
        elif family == "scan-dark":
            dpi = 200
            sk = rng.uniform(-0.8, 0.8)
            img = spoil.dark(writers.rasterise(vector, dpi), rng, skew=sk)
            writers.image_pdf(img, path, dpi, quality=85)
            st = {"dpi": dpi, "skew": round(sk, 2), "dark": True}
        else:
            dpi = rng.choice([[180, 200, 220], [170, 190, 210]][v])
            q = rng.randint(*[(60, 72), (50, 62)][v])
            img = spoil.photo(writers.rasterise(vector, dpi, gray=False), rng)
            writers.image_pdf(img, path, dpi, quality=q)
            st = {"dpi": dpi, "jpeg_quality": q, "photo": True}
    finally:
        os.remove(vector)
    return path, "scan", dict(st, writer="matplotlib+ghostscript+PIL")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--half", choices=["tune", "holdout"], required=True)
    ap.add_argument("--seed", type=int, default=61)
    ap.add_argument("--count", type=int, default=10, help="drawings per family (default 10)")
    ap.add_argument("--family", nargs="*", choices=sorted(FAMILIES))
    a = ap.parse_args()
    total = 0
    for fam in sorted(a.family or FAMILIES):
        folder = os.path.join(a.out, fam)
        os.makedirs(folder, exist_ok=True)
        pending, docs, made = [], [], 0
        for k in range(a.count):
            rng = random.Random(f"indep2/{a.seed}/{HALF_SALT[a.half]}/{fam}/{k}")
            sheets, answer_sheets, tags = build(fam, rng, a.half)
            base = os.path.join(folder, f"{fam}-{k + 1:03d}")
            got = write(fam, sheets, base, rng, a.half, pending)
            if got is None:
                break
            path, kind, settings = got
            docs.append((path, {"file": os.path.basename(path), "family": fam,
                                "tags": [kind] + tags + [f"half-{a.half}"],
                                "writer": dict(settings, kind=kind, half=a.half, seed=a.seed),
                                "sheets": [{"layout": "Model", "page_index": i if kind in ("pdf", "scan") else 0,
                                            "fields": f, "bom": b} for i, (f, b) in enumerate(answer_sheets)]}))
        if pending:
            writers.convert_fodg(pending, folder)
            for p in pending:
                os.remove(p)
        for path, doc in docs:
            if not os.path.exists(path):
                raise SystemExit(f"{path} was not written")
            with open(path + ".answer.json", "w", encoding="utf-8") as f:
                json.dump(doc, f, ensure_ascii=False, indent=1)
            made += 1
        if not docs:
            os.rmdir(folder)
            print(f"{fam}: skipped (the DXF-to-DWG converter {writers.DXF2DWG} is not on this machine)", flush=True)
            continue
        total += made
        print(f"{fam}: {made}", flush=True)
    print(f"{total} drawings in {a.out} ({a.half} half, seed {a.seed})")


if __name__ == "__main__":
    main()
