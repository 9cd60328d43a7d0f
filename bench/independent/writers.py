"""Writers of a Sheet: DXF through ezdxf, PDF through matplotlib (Type 42 or Type 3 fonts, labels
optionally as glyph outlines), hand-written PostScript through ghostscript, and an office drawing
(flat ODF drawing converted by LibreOffice Draw headless)."""
import os
import subprocess
import tempfile
from xml.sax.saxutils import escape

MM_PT = 72.0 / 25.4
CJK_FONT = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"


def _plain(s):
    """An MTEXT string as its visible text, line breaks as newlines."""
    return s.replace("\\P", "\n")


# ---------------------------------------------------------------- DXF

def write_dxf(sheet, path, version="R2010", rotate90=False, use_mtext_values=False, polyline_rules=False):
    import ezdxf
    from ezdxf.enums import TextEntityAlignment, MTextEntityAlignment
    doc = ezdxf.new(version, setup=False)
    doc.header["$INSUNITS"] = 4
    doc.styles.new("HZ", dxfattribs={"font": "simsun.ttc", "width": 0.8})
    msp = doc.modelspace()
    rot = 90.0 if rotate90 else 0.0

    def P(x, y):
        return (-y, x) if rotate90 else (x, y)

    if polyline_rules:
        for x1, y1, x2, y2, lw in sheet.lines:
            msp.add_lwpolyline([P(x1, y1), P(x2, y2)], dxfattribs={"const_width": 0})
    else:
        for x1, y1, x2, y2, lw in sheet.lines:
            msp.add_line(P(x1, y1), P(x2, y2), dxfattribs={"lineweight": int(lw * 100)})
    for x, y, r in sheet.circles:
        msp.add_circle(P(x, y), r)
    amap = {("left", "bottom"): "BOTTOM_LEFT", ("center", "bottom"): "BOTTOM_CENTER",
            ("right", "bottom"): "BOTTOM_RIGHT", ("left", "middle"): "MIDDLE_LEFT",
            ("center", "middle"): "MIDDLE_CENTER", ("right", "middle"): "MIDDLE_RIGHT",
            ("left", "top"): "TOP_LEFT", ("center", "top"): "TOP_CENTER", ("right", "top"): "TOP_RIGHT"}
    for t in sheet.texts:
        align = amap[(t.ha, t.va)]
        if t.mtext or (use_mtext_values and t.role == "value"):
            m = msp.add_mtext(t.s, dxfattribs={"style": "HZ", "char_height": t.h, "rotation": rot})
            m.set_location(P(t.x, t.y), attachment_point=MTextEntityAlignment[align])
        else:
            e = msp.add_text(t.s, dxfattribs={"style": "HZ", "height": t.h, "rotation": rot})
            if align == "BOTTOM_LEFT":
                e.dxf.insert = P(t.x, t.y)
            else:
                e.set_placement(P(t.x, t.y), align=TextEntityAlignment[align])
    if sheet.attribs:
        blk = doc.blocks.new("TB_ATT")
        for a in sheet.attribs:
            blk.add_attdef(a.tag, (a.x, a.y), dxfattribs={"height": a.h, "prompt": a.prompt, "style": "HZ"}).dxf.text = a.default
        ref = msp.add_blockref("TB_ATT", (0, 0), dxfattribs={"rotation": rot})
        for a in sheet.attribs:
            ref.add_attrib(a.tag, a.shown, P(a.x, a.y), dxfattribs={"height": a.h, "style": "HZ", "rotation": rot})
    doc.saveas(path)


# ---------------------------------------------------------------- matplotlib PDF

def write_mpl_pdf(sheet, path, fonttype=42, outline_labels=False):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib import font_manager
    from matplotlib.patches import PathPatch, Circle
    from matplotlib.textpath import TextPath
    from matplotlib.transforms import Affine2D
    font_manager.fontManager.addfont(CJK_FONT)
    cjk = font_manager.FontProperties(fname=CJK_FONT)
    latin = font_manager.FontProperties(family="DejaVu Sans")
    with matplotlib.rc_context({"pdf.fonttype": fonttype, "font.family": ["DejaVu Sans", cjk.get_name()]}):
        fig = plt.figure(figsize=(sheet.w / 25.4, sheet.h / 25.4))
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_xlim(0, sheet.w)
        ax.set_ylim(0, sheet.h)
        ax.axis("off")
        for x1, y1, x2, y2, lw in sheet.lines:
            ax.plot([x1, x2], [y1, y2], color="black", linewidth=lw * MM_PT, solid_capstyle="butt")
        for x, y, r in sheet.circles:
            ax.add_patch(Circle((x, y), r, fill=False, linewidth=0.35 * MM_PT))
        for t in sheet.texts:
            s = _plain(t.s)
            size = t.h / 0.72 * MM_PT    # cap height -> em size
            if outline_labels and t.role == "label":
                for k, line in enumerate(s.split("\n")):
                    prop = latin if all(ord(ch) < 0x250 for ch in line) else cjk
                    tp = TextPath((0, 0), line, size=t.h / 0.72, prop=prop)
                    bb = tp.get_extents()
                    dx = {"left": 0, "center": -bb.width / 2, "right": -bb.width}[t.ha]
                    yy = t.y - k * t.h * 1.5 - (t.h if t.va == "top" else t.h / 2 if t.va == "middle" else 0)
                    tr = Affine2D().translate(t.x + dx, yy)
                    ax.add_patch(PathPatch(tr.transform_path(tp), color="black", linewidth=0))
                continue
            va = {"bottom": "baseline", "middle": "center", "top": "top"}[t.va]
            ax.text(t.x, t.y, s, fontsize=size, ha=t.ha, va=va, linespacing=1.3)
        for a in sheet.attribs:
            ax.text(a.x, a.y, a.shown, fontsize=a.h / 0.72 * MM_PT)
        fig.savefig(path, format="pdf")
        plt.close(fig)


# ---------------------------------------------------------------- PostScript

def _ps_str(s):
    s = s.replace("Φ", "DIA ").replace("×", "x")
    s = "".join(ch if 32 <= ord(ch) < 127 else "?" for ch in s)
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def write_ps_pdf(sheet, path):
    """A PostScript program written line by line, turned into PDF by ghostscript (Latin texts only)."""
    W, H = sheet.w * MM_PT, sheet.h * MM_PT
    out = ["%!PS-Adobe-3.0", f"%%BoundingBox: 0 0 {W:.0f} {H:.0f}", f"<< /PageSize [{W:.2f} {H:.2f}] >> setpagedevice",
           "/mm { 2.834646 mul } def", "0 setgray 0 setlinecap",
           "/L { newpath moveto lineto stroke } def",
           "/TL { /s exch def /h exch def moveto /Helvetica findfont h 1.39 mul mm scalefont setfont s show } def",
           "/TC { /s exch def /h exch def moveto /Helvetica findfont h 1.39 mul mm scalefont setfont s stringwidth pop -2 div 0 rmoveto s show } def",
           "/TR { /s exch def /h exch def moveto /Helvetica findfont h 1.39 mul mm scalefont setfont s stringwidth pop neg 0 rmoveto s show } def"]
    for x1, y1, x2, y2, lw in sheet.lines:
        out.append(f"{lw * MM_PT:.2f} setlinewidth {x2:.2f} mm {y2:.2f} mm {x1:.2f} mm {y1:.2f} mm L")
    for x, y, r in sheet.circles:
        out.append(f"0.8 setlinewidth newpath {x:.2f} mm {y:.2f} mm {r:.2f} mm 0 360 arc stroke")
    for t in sheet.texts:
        lines = _plain(t.s).split("\n")
        for k, line in enumerate(lines):
            y = t.y - k * t.h * 1.5
            if t.va == "top":
                y -= t.h
            elif t.va == "middle":
                y -= t.h / 2
            op = {"left": "TL", "center": "TC", "right": "TR"}[t.ha]
            out.append(f"{t.x:.2f} mm {y:.2f} mm {t.h:.2f} {_ps_str(line)} {op}")
    out.append("showpage")
    with tempfile.TemporaryDirectory() as tmp:
        ps = os.path.join(tmp, "sheet.ps")
        with open(ps, "w", encoding="ascii") as f:
            f.write("\n".join(out) + "\n")
        subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", f"-sOutputFile={path}", ps],
                       check=True, capture_output=True)


# ---------------------------------------------------------------- LibreOffice Draw

def write_odg_pdf(sheet, path, font="Noto Sans CJK SC"):
    """A flat ODF drawing (lines and text boxes) converted to PDF by LibreOffice Draw headless."""
    H = sheet.h
    sizes = sorted({round(t.h, 2) for t in sheet.texts})
    styles = ['<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="solid" '
              'svg:stroke-width="0.25mm" svg:stroke-color="#000000" draw:fill="none"/></style:style>',
              '<style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="none" '
              'draw:fill="none" draw:textarea-vertical-align="bottom" fo:padding-top="0mm" fo:padding-bottom="0mm" '
              'fo:padding-left="0mm" fo:padding-right="0mm" draw:auto-grow-height="false" draw:auto-grow-width="false" '
              'fo:wrap-option="no-wrap"/></style:style>']
    for s in sizes:
        pt = s / 0.72 * MM_PT
        for al in ("start", "center", "end"):
            styles.append(f'<style:style style:name="P{int(s * 100)}{al}" style:family="paragraph">'
                          f'<style:paragraph-properties fo:text-align="{al}" fo:margin-top="0mm" fo:margin-bottom="0mm"/>'
                          f'<style:text-properties style:font-name="{font}" fo:font-family="{font}" fo:font-size="{pt:.1f}pt" '
                          f'style:font-family-asian="{font}" style:font-size-asian="{pt:.1f}pt"/></style:style>')
    body = []
    for x1, y1, x2, y2, lw in sheet.lines:
        body.append(f'<draw:line draw:style-name="gr1" svg:x1="{x1:.2f}mm" svg:y1="{H - y1:.2f}mm" '
                    f'svg:x2="{x2:.2f}mm" svg:y2="{H - y2:.2f}mm"/>')
    for x, y, r in sheet.circles:
        body.append(f'<draw:ellipse draw:style-name="gr1" svg:x="{x - r:.2f}mm" svg:y="{H - y - r:.2f}mm" '
                    f'svg:width="{2 * r:.2f}mm" svg:height="{2 * r:.2f}mm"/>')
    for t in sheet.texts:
        lines = _plain(t.s).split("\n")
        bw = max(len(line) * (t.h * 1.45 if any(ord(ch) > 0x2e80 for ch in line) else t.h * 0.95) for line in lines) * 1.5 + 4
        bh = t.h * 1.45 * len(lines)
        y_bottom = t.y - t.h * 0.3
        if t.va == "top":
            y_bottom = t.y - bh
        elif t.va == "middle":
            y_bottom = t.y - bh / 2
        bx = {"left": t.x, "center": t.x - bw / 2, "right": t.x - bw}[t.ha]
        al = {"left": "start", "center": "center", "right": "end"}[t.ha]
        paras = "".join(f'<text:p text:style-name="P{int(round(t.h, 2) * 100)}{al}">{escape(line)}</text:p>'
                        for line in lines)
        body.append(f'<draw:frame draw:style-name="gr2" svg:x="{bx:.2f}mm" svg:y="{H - y_bottom - bh:.2f}mm" '
                    f'svg:width="{bw:.2f}mm" svg:height="{bh:.2f}mm"><draw:text-box>{paras}</draw:text-box></draw:frame>')
    doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.graphics">
<office:styles/>
<office:automatic-styles>{''.join(styles)}<style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0mm" fo:margin-bottom="0mm"
 fo:margin-left="0mm" fo:margin-right="0mm" fo:page-width="{sheet.w}mm" fo:page-height="{sheet.h}mm" style:print-orientation="landscape"/></style:page-layout>
<style:style style:name="dp1" style:family="drawing-page"/></office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1" draw:style-name="dp1"/></office:master-styles>
<office:body><office:drawing><draw:page draw:name="page1" draw:master-page-name="Default">{''.join(body)}</draw:page></office:drawing></office:body>
</office:document>'''
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".fodg")
        with open(src, "w", encoding="utf-8") as f:
            f.write(doc)
        env = dict(os.environ, HOME=tmp)
        subprocess.run(["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{tmp}/lo",
                        "--convert-to", "pdf", "--outdir", tmp, src], check=True, capture_output=True, env=env,
                       timeout=180)
        os.replace(os.path.join(tmp, os.path.basename(src)[:-5] + ".pdf"), path)
