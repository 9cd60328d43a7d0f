#!/usr/bin/python3
"""Lays out the real-drawing corpus for the scorer: every drawing beside its answer.

Usage:
  bench/real-drawings/assemble.py OUT [--external DIR] [--no-derived]

OUT/original/   the committed drawings (files/) and, from DIR (default /work/corpus-real/external),
                the drawings whose licence keeps them out of the repository (answers-only/ lists them;
                SOURCES.md says where each comes from). A missing external file is reported and skipped.
OUT/derived/    renderings of a few committed drawings, to have real sheets as PDF and as scans:
                plotted to PDF by ezdxf's drawing add-on through matplotlib (texts become glyph
                outlines, no text layer), then scanned (ghostscript raster, skew, noise, black and
                white) or photographed (perspective, uneven light, JPEG 60) as in bench/independent.
                Their answers are the source drawing's answer. Families real-derived-pdf,
                real-derived-scan; score them apart from the originals.

Then: bench/recognition/score.py --engine build/bin/kovela_core OUT
"""
import argparse
import json
import os
import random
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

DERIVED = [  # source drawing, scan settings
    ("qcad-slo-cici-a4l.dxf", {"dpi": 200, "skew": 0.8}),
    ("qcad-dl3dl-din6771-1-quer-a4.dxf", {"dpi": 150, "skew": -1.2}),
    ("qcad-dl3dl-07.dxf", {"dpi": 300, "skew": 0.3, "bw": True}),
    ("qcad-dl3dl-a3-elt.dxf", {"dpi": 200, "skew": 1.5, "bw": True}),
    ("qcad-dl3dl-din6771-1-hoch-a4.dxf", {"photo": True}),
]


def _readable_copy(dxf):
    """ezdxf refuses layer names with blanks and umlauts that other CAD programs write; a copy with
    such names replaced is only used for plotting."""
    import re
    import tempfile
    lines = open(dxf, "rb").read().decode("cp1252", "replace").splitlines()
    for i in range(0, len(lines) - 1, 2):
        if lines[i].strip() == "8" or (lines[i].strip() == "2" and i >= 2 and lines[i - 1].strip() == "LAYER"):
            lines[i + 1] = re.sub(r"[^A-Za-z0-9_\-]", "_", lines[i + 1])
    fd, path = tempfile.mkstemp(suffix=".dxf")
    with os.fdopen(fd, "w", encoding="cp1252", errors="replace") as f:
        f.write("\n".join(lines) + "\n")
    return path


def plot_pdf(dxf, pdf):
    import ezdxf
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    doc = ezdxf.readfile(_readable_copy(dxf))
    msp = doc.modelspace()
    # plotted in monochrome, as a plotter's "all black" pen table does (some sheets use white ink)
    for layer in doc.layers:
        layer.color = 7
    for space in [msp] + list(doc.blocks):
        for e in space:
            if e.dxf.hasattr("true_color"):
                e.dxf.discard("true_color")
            if e.dxf.hasattr("color"):
                e.dxf.color = 7
    from ezdxf import bbox
    box = bbox.extents(msp)
    k = 420.0 / max(box.size.x, box.size.y)      # plotted on an A3-sized page whatever the drawing units
    fig = plt.figure(figsize=(box.size.x * k / 25.4, box.size.y * k / 25.4))
    ax = fig.add_axes([0, 0, 1, 1])
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    with matplotlib.rc_context({"pdf.fonttype": 42}):
        Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True, layout_properties=props)
        fig.set_size_inches(box.size.x * k / 25.4, box.size.y * k / 25.4)
        ax.set_position([0, 0, 1, 1])
        fig.savefig(pdf, format="pdf")
    plt.close(fig)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--external", default="/work/corpus-real/external")
    ap.add_argument("--no-derived", action="store_true")
    a = ap.parse_args()
    orig = os.path.join(a.out, "original")
    os.makedirs(orig, exist_ok=True)
    n = 0
    for name in sorted(os.listdir(os.path.join(HERE, "files"))):
        src = os.path.join(HERE, "files", name)
        shutil.copyfile(src, os.path.join(orig, name))
        n += not name.endswith(".answer.json")
    for name in sorted(os.listdir(os.path.join(HERE, "answers-only"))):
        drawing = name[: -len(".answer.json")]
        ext = os.path.join(a.external, drawing)
        if not os.path.exists(ext):
            print(f"missing external drawing {ext} (see SOURCES.md); skipped")
            continue
        shutil.copyfile(ext, os.path.join(orig, drawing))
        shutil.copyfile(os.path.join(HERE, "answers-only", name), os.path.join(orig, name))
        n += 1
    print(f"{n} original drawings in {orig}")
    if a.no_derived:
        return
    from independent import spoil
    der = os.path.join(a.out, "derived")
    os.makedirs(der, exist_ok=True)
    for src, how in DERIVED:
        with open(os.path.join(HERE, "files", src + ".answer.json"), encoding="utf-8") as f:
            answer = json.load(f)
        stem = os.path.splitext(src)[0]
        pdf = os.path.join(der, stem + ".plot.pdf")
        plot_pdf(os.path.join(HERE, "files", src), pdf)
        rng = random.Random(stem)
        scan_pdf = os.path.join(der, stem + (".photo.pdf" if how.get("photo") else ".scan.pdf"))
        if how.get("photo"):
            spoil.photo(pdf, scan_pdf, rng, dpi=170, quality=60)
        else:
            spoil.scan(pdf, scan_pdf, rng, dpi=how["dpi"], skew=how["skew"], bw=how.get("bw", False))
        for path, fam, kind, extra in ((pdf, "real-derived-pdf", "pdf", ["outlined-text"]),
                                       (scan_pdf, "real-derived-scan", "scan", [f"{k}-{v}" for k, v in how.items()])):
            doc = dict(answer, file=os.path.basename(path), family=fam, tags=[kind, "derived"] + extra + answer["tags"][1:],
                       writer=dict(answer["writer"], kind=kind, derived_from=src, how=how))
            with open(path + ".answer.json", "w", encoding="utf-8") as f:
                json.dump(doc, f, ensure_ascii=False, indent=1)
    print(f"{2 * len(DERIVED)} derived drawings in {der}")


if __name__ == "__main__":
    main()
