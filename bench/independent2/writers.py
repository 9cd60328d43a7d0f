"""Writers of Sheets: DXF through ezdxf (TEXT or MTEXT, a wrapped cell as one MTEXT or as one TEXT
per line), DWG R2000 through an external DXF-to-DWG converter, PDF through matplotlib (Type 42 or
Type 3 fonts, or every text as filled outlines; one page per sheet), hand-written PostScript through
ghostscript, a flat ODF drawing through LibreOffice Draw, and raster pages (scans, photographs)."""
import io
import os
import shutil
import subprocess
import tempfile

from sheets import is_wide

CJK_TTF = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
DXF2DWG = "/tmp/libredwg-build/dxf2dwg"
MM_PT = 72 / 25.4
CAP = 0.72          # cap height / em of the sans faces used


# --- DXF / DWG ------------------------------------------------------------------------------------------
def write_dxf(sheets, path, version="R2010", mtext=True, explode=False, lwpoly=False, codepage=None):
    """Sheet 0 in model space; later sheets as paper-space layouts named "Blatt N" (the drawing of the
    parts list on its own sheet)."""
    import ezdxf
    from ezdxf.enums import TextEntityAlignment
    doc = ezdxf.new(version)
    if codepage:
        from ezdxf.tools.codepage import toencoding
        doc.encoding = toencoding(codepage)
        doc.header["$DWGCODEPAGE"] = codepage
    doc.styles.new("NORM", dxfattribs={"font": "isocp.shx", "width": 0.9})
    doc.styles.new("CJK", dxfattribs={"font": "NotoSansCJKsc-Regular.otf"})
    doc.layers.add("RAHMEN", color=7)
    doc.layers.add("SCHRIFT", color=3)
    doc.layers.add("KONTUR", color=7)
    for k, sh in enumerate(sheets):
        if k == 0:
            space = doc.modelspace()
        else:
            space = doc.layouts.new(f"Blatt {k + 1}")
        _fill(space, sh, mtext, explode, lwpoly, TextEntityAlignment)
    # files before R2007 are written in their code page (ezdxf escapes what it lacks as \U+XXXX)
    doc.saveas(path)


def _fill(space, sh, mtext, explode, lwpoly, TEA):
    for x0, y0, x1, y1, w in sh.lines:
        lw = 70 if w >= 0.6 else (50 if w >= 0.45 else 25)
        if lwpoly:
            space.add_lwpolyline([(x0, y0), (x1, y1)], dxfattribs={"layer": "RAHMEN", "lineweight": lw})
        else:
            space.add_line((x0, y0), (x1, y1), dxfattribs={"layer": "RAHMEN", "lineweight": lw})
    for x, y, r, w in sh.circles:
        space.add_circle((x, y), r, dxfattribs={"layer": "KONTUR", "lineweight": 50})
    for t in sh.texts:
        style = "CJK" if any(is_wide(ch) for ch in t.joined) else "NORM"
        if len(t.lines) > 1 and mtext and not explode:
            att = {"l": 1, "c": 2, "r": 3}[t.ha]
            m = space.add_mtext("\\P".join(t.lines), dxfattribs={"layer": "SCHRIFT", "style": style, "char_height": t.h,
                                                                 "attachment_point": att})
            m.dxf.insert = (t.x, t.y + t.h)
            m.dxf.line_spacing_factor = 0.9
            continue
        for k, line in enumerate(t.lines):
            y = t.y - k * t.h * 1.5
            if mtext and len(t.lines) == 1 and t.role not in ("label", "other") and t.ha == "l":
                m = space.add_mtext(line, dxfattribs={"layer": "SCHRIFT", "style": style, "char_height": t.h,
                                                      "attachment_point": 7})
                m.dxf.insert = (t.x, y)
                continue
            e = space.add_text(line, dxfattribs={"layer": "SCHRIFT", "style": style, "height": t.h})
            align = {"l": TEA.LEFT, "c": TEA.CENTER, "r": TEA.RIGHT}[t.ha]
            e.set_placement((t.x, y), align=align)


def write_dwg(sheets, path, **kw):
    """DXF R2000 first, then the converter; False when the converter is not on this machine."""
    if not os.path.exists(DXF2DWG):
        return False
    tmp = path[:-4] + ".src.dxf"
    write_dxf(sheets, tmp, version="R2000", codepage="ANSI_1252", **kw)
    r = subprocess.run([DXF2DWG, "-y", "-o", path, tmp], capture_output=True, text=True)
    os.remove(tmp)
    if r.returncode != 0 or not os.path.exists(path):
        raise RuntimeError(f"dxf2dwg failed: {r.stderr[-400:]}")
    return True


# --- matplotlib PDF ---------------------------------------------------------------------------------------
def _fonts():
    """One face list for every text: DejaVu Sans, then the CJK fallback for what it lacks (the
    fallback face has no Latin letters of its own)."""
    from matplotlib import font_manager
    font_manager.fontManager.addfont(CJK_TTF)
    fp = font_manager.FontProperties(family=["DejaVu Sans", font_manager.FontProperties(fname=CJK_TTF).get_name()])
    return fp, fp


def _page(sh, cjk, latin, outlines):
    import matplotlib.pyplot as plt
    from matplotlib.collections import LineCollection
    from matplotlib.patches import Circle, PathPatch
    from matplotlib.textpath import TextPath
    from matplotlib.transforms import Affine2D
    fig = plt.figure(figsize=(sh.w / 25.4, sh.h / 25.4))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, sh.w)
    ax.set_ylim(0, sh.h)
    ax.axis("off")
    segs = [((a, b), (c, d)) for a, b, c, d, _ in sh.lines]
    ax.add_collection(LineCollection(segs, linewidths=[w * MM_PT for *_, w in sh.lines], colors="black",
                                     capstyle="projecting"))
    for x, y, r, w in sh.circles:
        ax.add_patch(Circle((x, y), r, fill=False, lw=w * MM_PT))
    for t in sh.texts:
        fp = cjk if any(is_wide(ch) for ch in t.joined) else latin
        em = t.h / CAP
        for k, line in enumerate(t.lines):
            y = t.y - k * t.h * 1.5
            if outlines:
                tp = TextPath((0, 0), line, size=em, prop=fp)
                ext = tp.get_extents()
                dx = {"l": 0, "c": -ext.width / 2 - ext.x0, "r": -ext.width - ext.x0}[t.ha]
                path = Affine2D().translate(t.x + dx, y).transform_path(tp)
                ax.add_patch(PathPatch(path, fc="black", lw=0))
            else:
                ax.text(t.x, y, line, fontproperties=fp, fontsize=em * MM_PT,
                        ha={"l": "left", "c": "center", "r": "right"}[t.ha], va="baseline")
    return fig


def write_mpl_pdf(sheets, path, fonttype=42, outlines=False):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.backends.backend_pdf import PdfPages
    cjk, latin = _fonts()
    with matplotlib.rc_context({"pdf.fonttype": fonttype}):
        with PdfPages(path) as pdf:
            for sh in sheets:
                fig = _page(sh, cjk, latin, outlines)
                pdf.savefig(fig)
                plt.close(fig)


# --- PostScript by hand ---------------------------------------------------------------------------------------
def _ps_string(s):
    b = s.encode("latin-1")
    out = []
    for ch in b:
        if ch in (0x28, 0x29, 0x5C):
            out.append("\\" + chr(ch))
        elif 32 <= ch < 127:
            out.append(chr(ch))
        else:
            out.append("\\%03o" % ch)
    return "(" + "".join(out) + ")"


def write_ps_pdf(sheets, path):
    """Latin-1 texts in Helvetica re-encoded to ISOLatin1Encoding, rules as stroked paths."""
    ps = ["%!PS-Adobe-3.0", f"%%Pages: {len(sheets)}", "%%EndComments",
          "/mm { 72 mul 25.4 div } def",
          "/Helvetica findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall",
          "/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def currentdict end /Helv-L1 exch definefont pop",
          "/L { newpath moveto lineto stroke } def",
          "/F { /Helv-L1 findfont exch scalefont setfont } def",
          "/TL { moveto show } def",
          "/TC { moveto dup stringwidth pop -2 div 0 rmoveto show } def",
          "/TR { moveto dup stringwidth pop neg 0 rmoveto show } def"]
    for n, sh in enumerate(sheets, 1):
        ps.append(f"%%Page: {n} {n}")
        ps.append(f"<< /PageSize [{sh.w * MM_PT:.2f} {sh.h * MM_PT:.2f}] >> setpagedevice")
        ps.append("72 25.4 div dup scale 1 setlinecap")
        cur = None
        for x0, y0, x1, y1, w in sh.lines:
            if w != cur:
                ps.append(f"{w:.2f} setlinewidth")
                cur = w
            ps.append(f"{x1:.2f} {y1:.2f} {x0:.2f} {y0:.2f} L")
        for x, y, r, w in sh.circles:
            ps.append(f"{w:.2f} setlinewidth newpath {x:.2f} {y:.2f} {r:.2f} 0 360 arc stroke")
        for t in sh.texts:
            ps.append(f"{t.h / CAP:.3f} F")
            for k, line in enumerate(t.lines):
                y = t.y - k * t.h * 1.5
                line = line.replace("⌀", "Ø")
                op = {"l": "TL", "c": "TC", "r": "TR"}[t.ha]
                ps.append(f"{_ps_string(line)} {t.x:.2f} {y:.2f} {op}")
        ps.append("showpage")
    ps.append("%%EOF")
    src = path[:-4] + ".ps"
    with open(src, "w", encoding="ascii") as f:
        f.write("\n".join(ps) + "\n")
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", f"-sOutputFile={path}", src],
                       capture_output=True, text=True)
    os.remove(src)
    if r.returncode != 0:
        raise RuntimeError(r.stderr[-400:])


# --- LibreOffice Draw -----------------------------------------------------------------------------------------
def _xml(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_fodg(sheet, path, font="DejaVu Sans"):
    """A flat ODF drawing: lines as draw:line, each text in a borderless text frame. (Draw takes the
page size from the master page's layout only when the document has an office:styles element.)"""
    H = sheet.h
    sizes = sorted({round(t.h / CAP * MM_PT, 1) for t in sheet.texts})
    styles = []
    for k, pt in enumerate(sizes):
        for ha in "lcr":
            align = {"l": "start", "c": "center", "r": "end"}[ha]
            styles.append(f'<style:style style:name="P{k}{ha}" style:family="paragraph"><style:paragraph-properties '
                          f'fo:text-align="{align}"/><style:text-properties style:font-name="{font}" fo:font-family="{font}" '
                          f'fo:font-size="{pt}pt" style:font-size-asian="{pt}pt" style:font-family-asian="{font}"/></style:style>')
    widths = sorted({round(w, 2) for *_, w in sheet.lines} | {round(c[3], 2) for c in sheet.circles})
    for k, w in enumerate(widths):
        styles.append(f'<style:style style:name="L{k}" style:family="graphic"><style:graphic-properties '
                      f'draw:stroke="solid" svg:stroke-width="{w}mm" svg:stroke-color="#000000" draw:fill="none"/></style:style>')
    styles.append('<style:style style:name="TF" style:family="graphic"><style:graphic-properties draw:stroke="none" '
                  'draw:fill="none" draw:auto-grow-height="false" draw:auto-grow-width="false" fo:padding-top="0mm" '
                  'fo:padding-bottom="0mm" fo:padding-left="0mm" fo:padding-right="0mm" '
                  'draw:textarea-vertical-align="bottom" fo:wrap-option="no-wrap"/></style:style>')
    shapes = []
    for x0, y0, x1, y1, w in sheet.lines:
        shapes.append(f'<draw:line draw:style-name="L{widths.index(round(w, 2))}" svg:x1="{x0:.2f}mm" svg:y1="{H - y0:.2f}mm" '
                      f'svg:x2="{x1:.2f}mm" svg:y2="{H - y1:.2f}mm"/>')
    for x, y, r, w in sheet.circles:
        shapes.append(f'<draw:ellipse draw:style-name="L{widths.index(round(w, 2))}" svg:x="{x - r:.2f}mm" '
                      f'svg:y="{H - y - r:.2f}mm" svg:width="{2 * r:.2f}mm" svg:height="{2 * r:.2f}mm"/>')
    from sheets import text_width
    for t in sheet.texts:
        pt = round(t.h / CAP * MM_PT, 1)
        em = t.h / CAP
        for k, line in enumerate(t.lines):
            y = t.y - k * t.h * 1.5
            w = text_width(line, t.h) * 1.25 + 4
            x = {"l": t.x, "c": t.x - w / 2, "r": t.x - w}[t.ha]
            top = H - y - em * 0.93
            shapes.append(f'<draw:frame draw:style-name="TF" svg:x="{x:.2f}mm" svg:y="{top:.2f}mm" svg:width="{w:.2f}mm" '
                          f'svg:height="{em * 1.16:.2f}mm"><draw:text-box><text:p text:style-name="P{sizes.index(pt)}{t.ha}">'
                          f'{_xml(line)}</text:p></draw:text-box></draw:frame>')
    doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
<office:font-face-decls><style:font-face style:name="{font}" svg:font-family="{font}"/></office:font-face-decls>
<office:styles><style:default-style style:family="graphic"/></office:styles>
<office:automatic-styles>
<style:page-layout style:name="PM"><style:page-layout-properties fo:page-width="{sheet.w}mm" fo:page-height="{sheet.h}mm"
 fo:margin-top="0mm" fo:margin-bottom="0mm" fo:margin-left="0mm" fo:margin-right="0mm" style:print-orientation="landscape"/></style:page-layout>
<style:style style:name="DP" style:family="drawing-page"/>
{"".join(styles)}
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM" draw:style-name="DP"/></office:master-styles>
<office:body><office:drawing><draw:page draw:name="Blatt1" draw:master-page-name="Default">
{"".join(shapes)}
</draw:page></office:drawing></office:body></office:document>
'''
    with open(path, "w", encoding="utf-8") as f:
        f.write(doc)


def convert_fodg(paths, outdir):
    """All flat drawings of a family through one headless LibreOffice run (own profile folder, so
    other LibreOffice users on the machine do not collide with it)."""
    prof = tempfile.mkdtemp(prefix="lo-indep2-")
    try:
        r = subprocess.run(["soffice", f"-env:UserInstallation=file://{prof}", "--headless", "--convert-to",
                            "pdf:draw_pdf_Export", "--outdir", outdir] + paths, capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise RuntimeError(r.stderr[-400:])
    finally:
        shutil.rmtree(prof, ignore_errors=True)


# --- raster pages -------------------------------------------------------------------------------------------
def rasterise(pdf, dpi, gray=True):
    from PIL import Image
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", f"-r{dpi}", "-dTextAlphaBits=4",
                        "-dGraphicsAlphaBits=4", "-sDEVICE=" + ("pnggray" if gray else "png16m"), "-sOutputFile=-", pdf],
                       capture_output=True)
    if r.returncode != 0:
        raise RuntimeError(r.stderr[-400:])
    return Image.open(io.BytesIO(r.stdout)).convert("L" if gray else "RGB")


def image_pdf(img, path, dpi, quality=None):
    """An image-only PDF page at the given resolution (JPEG-compressed when quality is given)."""
    if quality:
        buf = io.BytesIO()
        img.save(buf, "JPEG", quality=quality)
        buf.seek(0)
        from PIL import Image
        img = Image.open(buf)
        img.save(path, "PDF", resolution=dpi)
    else:
        img.save(path, "PDF", resolution=dpi)
