#!/usr/bin/python3
"""Lays out the real-drawing corpus for the scorer: every drawing beside its answer.

Usage:
  bench/real-drawings/assemble.py OUT [--external DIR] [--no-derived]

OUT/original/   the committed drawings (files/) and, from the DIRs (default /work/corpus-real/external and
                /work/corpus-real/external2, searched in turn), the drawings whose licence keeps them out of
                the repository (answers-only/ lists them; SOURCES.md says where each comes from). A drawing
                published as a JPEG is kept in DIR under its answer's name with .jpg for .pdf and laid out as
                a one-page PDF holding that JPEG unchanged (IMAGE_DPI gives its resolution), as a scanner
                would write it. A missing external file is reported and skipped.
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


# drawings published as JPEG images: answer name -> resolution of the image on its sheet (dpi)
IMAGE_DPI = {
    "gearbox-assembly.scan.pdf": 283,              # 9362 x 6623 px on A1
    "gearbox-intermediate-shaft.scan.pdf": 200,    # 3309 x 2339 px on A3
}


def jpeg_as_pdf(jpg, pdf, dpi):
    """A one-page PDF whose page is the JPEG, embedded byte for byte (DCTDecode)."""
    from PIL import Image
    with Image.open(jpg) as im:
        w, h = im.size
        comps = {"L": 1, "RGB": 3, "CMYK": 4}[im.mode]
    data = open(jpg, "rb").read()
    pw, ph = w * 72.0 / dpi, h * 72.0 / dpi
    content = f"q {pw:.2f} 0 0 {ph:.2f} 0 0 cm /Im0 Do Q".encode()
    space = {1: "/DeviceGray", 3: "/DeviceRGB", 4: "/DeviceCMYK"}[comps]
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {pw:.2f} {ph:.2f}] /Resources << /XObject << /Im0 4 0 R >> >> "
            f"/Contents 5 0 R >>".encode(),
            f"<< /Type /XObject /Subtype /Image /Width {w} /Height {h} /ColorSpace {space} /BitsPerComponent 8 "
            f"/Filter /DCTDecode /Length {len(data)} >>\nstream\n".encode() + data + b"\nendstream",
            f"<< /Length {len(content)} >>\nstream\n".encode() + content + b"\nendstream"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for k, body in enumerate(objs, 1):
        offsets.append(len(out))
        out += f"{k} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objs) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
    out += f"trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(pdf, "wb") as f:
        f.write(out)


def _external(dirs, drawing):
    """Path of an external drawing, or of the JPEG it is made from, or None."""
    for d in dirs:
        p = os.path.join(d, drawing)
        if os.path.exists(p):
            return p, None
        jpg = os.path.join(d, drawing[: -len(".pdf")] + ".jpg") if drawing.endswith(".pdf") else None
        if jpg and drawing in IMAGE_DPI and os.path.exists(jpg):
            return jpg, IMAGE_DPI[drawing]
    return None, None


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
    ap.add_argument("--external", action="append",
                    help="folder of the external drawings (repeatable; default the two folders above)")
    ap.add_argument("--no-derived", action="store_true")
    a = ap.parse_args()
    a.external = a.external or ["/work/corpus-real/external", "/work/corpus-real/external2"]
    orig = os.path.join(a.out, "original")
    os.makedirs(orig, exist_ok=True)
    n = 0
    for name in sorted(os.listdir(os.path.join(HERE, "files"))):
        src = os.path.join(HERE, "files", name)
        shutil.copyfile(src, os.path.join(orig, name))
        n += not name.endswith(".answer.json")
    for name in sorted(os.listdir(os.path.join(HERE, "answers-only"))):
        drawing = name[: -len(".answer.json")]
        ext, dpi = _external(a.external, drawing)
        if ext is None:
            print(f"missing external drawing {drawing} in {', '.join(a.external)} (see SOURCES.md); skipped")
            continue
        if dpi:
            jpeg_as_pdf(ext, os.path.join(orig, drawing), dpi)
        else:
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
