"""The corpus families: what each drawing exercises and how it is written.

Each family draws its options from the seeded generator, so one seed gives one
corpus. A drawing carries its family name plus feature tags (placement, grid,
BOM layout, encoding …); the scorer reports both.
"""
from . import compose, content, frame
from .compose import SheetOptions

DESCRIPTIONS = {
    "dxf-sep": "label and value in separate texts (value right of, below or above the label); LINE, LWPOLYLINE "
               "or block grids",
    "dxf-corner": "label small in the cell's corner with the value centred, or label and value on two lines of one "
                  "cell (TEXTs or one MTEXT with \\P)",
    "dxf-colon": "label and value in one text with ':' or '：', often MTEXT with \\H/\\f/\\C/\\L codes; sometimes the "
                 "value continues in the next text of the cell",
    "dxf-mixed": "every band of the title block with a different placement",
    "dxf-attrib": "title block as a block with ATTDEFs, values as ATTRIBs (R12, R2000, R2018)",
    "dxf-paper": "frames in paper-space layouts, one to three layouts per file, part geometry in model space",
    "dxf-multi": "two to six sheets side by side in model space, each an INSERT of one frame block with its own "
                 "attributes and BOM",
    "dxf-encoding": "Chinese R12/R2000 files: GBK with $DWGCODEPAGE, GBK without it, GBK under a header claiming "
                    "ANSI_1252, \\U+ escapes, \\M+5 escapes",
    "dxf-bom": "BOM stress: two-line headers (中文 over English), 质量 over 单件/总计, merged cells, %%c/∅/Ø, ×, "
               "long lists, free-standing tables",
    "dxf-bom-attrib": "BOM rows as attribute blocks: every row an INSERT of one row block (its rules and ATTDEFs), "
                      "cells as ATTRIBs, empty cells as empty ATTRIBs (R12, R2000, R2018)",
    "pdf-vector": "cairo vector PDF, any placement",
    "pdf-tight": "vector PDF whose texts hug the table rules: phrases must not join across rules",
    "pdf-rotated": "vector PDF page drawn sideways on a portrait page (no /Rotate), the same with /Rotate 270 "
                   "turning it upright, or an upright sheet under /Rotate 90",
    "pdf-placeholder": "vector PDF with template placeholders in field cells ((图样名称), (材料标记), ${TITLE}, "
                       "$Revision$, <material>) and in others ((签名), DD/MM/YYYY): they read as empty",
    "pdf-multipage": "two or three sheets in one PDF, one per page",
    "pdf-outlined": "vector PDF whose texts are filled glyph outlines (no text layer), as plotted with stroke fonts: "
                    "needs OCR of a vector page",
    "scan-150": "vector PDF rasterised at 150 dpi, noise, blur, skew ≤ 1.5°, wrapped in a PDF",
    "scan-200": "as scan-150 at 200 dpi",
    "scan-300": "as scan-150 at 300 dpi",
    "scan-clean": "a clean 200 dpi image of a vector drawing, no noise, blur or skew",
    "pdf-notdrawing": "a data-sheet page (paragraphs and a ruled table of characteristics): no title block, no BOM; "
                      "every field must stay empty",
}
FAMILIES = list(DESCRIPTIONS)


def _common(rng, **over):
    lang = rng.choice(["cn", "cn", "en"])
    o = SheetOptions(lang=lang)
    o.placement = rng.choice(["right", "below", "above"])
    o.bom = rng.choice(["above", "above", "above", "free", "none"])
    o.header = rng.choice(["cn", "cn-en", "mass"]) if lang == "cn" else rng.choice(["en", "en", "mass"])
    o.rows = rng.randrange(3, 10)
    o.diameter = rng.choice(["phi", "empty-set", "o-slash", "percent-c"])
    o.merged = rng.random() < 0.2
    o.size = rng.choice(["A3", "A3", "A3", "A2", "A4"])
    if rng.random() < 0.15:
        o.placeholders = (rng.choice(["材料", "版本", "重量"]),)
    if rng.random() < 0.2:
        o.omit = (rng.choice(["版本", "重量", "数量"]),)
    for k, v in over.items():
        setattr(o, k, v)
    if o.size == "A4" and o.bom == "free":
        o.bom = "above"  # no room beside the part view
    return o


def plan(rng, family, index=0):
    """Returns (writer, writer params, [SheetOptions]) for the index-th drawing of the family."""
    writer, params, sheets = _plan(rng, family, index)
    if writer == "dxf" and params["encoding"] == "utf8" and params["version"] in ("R12", "R2000"):
        # before R2007 a file is in its code page: GBK for Chinese drawings
        params["encoding"] = "gbk-cp" if any(o.lang == "cn" for o in sheets) else "cp1252"
    return writer, params, sheets


def _plan(rng, family, index):
    dxf = {"version": rng.choice(["R2000", "R2010", "R2018"]),
           "grid": rng.choice(["lines", "lwpoly", "outline", "block"]),
           "attrib": False, "encoding": "utf8"}
    if family == "dxf-sep":
        return "dxf", dxf, [_common(rng)]
    if family == "dxf-corner":
        return "dxf", dxf, [_common(rng, placement=rng.choice(["corner", "twoline"]), mtext=rng.random() < 0.5)]
    if family == "dxf-colon":
        return "dxf", dxf, [_common(rng, placement="colon", mtext=rng.random() < 0.7)]
    if family == "dxf-mixed":
        return "dxf", dxf, [_common(rng, placement="mixed", mtext=rng.random() < 0.5)]
    if family == "dxf-attrib":
        dxf.update(version=rng.choice(["R12", "R2000", "R2018"]), attrib=True)
        if dxf["version"] == "R12" and dxf["grid"] == "lwpoly":
            dxf["grid"] = "lines"
        return "dxf", dxf, [_common(rng, placement=rng.choice(["right", "below", "above", "corner", "colon"]),
                                    attrib=True)]
    if family == "dxf-paper":
        n = rng.choice([1, 1, 2, 3])
        names = rng.choice([["布局1", "布局2", "布局3"], ["Sheet 1", "Sheet 2", "Sheet 3"], ["A3-1", "A3-2", "A3-3"]])
        lang = rng.choice(["cn", "en"])
        return "dxf", dxf, [_common(rng, lang=lang, layout=names[k],
                                    header="cn" if lang == "cn" else "en") for k in range(n)]
    if family == "dxf-multi":
        dxf.update(attrib=True, frame_block=True)
        n = rng.randrange(2, 7)
        first = _common(rng, placement=rng.choice(["right", "below", "corner"]), attrib=True, merged=False)
        return "dxf", dxf, [first] + [_twin(first, k) for k in range(1, n)]
    if family == "dxf-encoding":
        # every encoding in turn, so a small corpus has them all
        encodings = ["gbk-nocp", "gbk-wrongcp", "gbk-cp", "escape-u", "escape-m"]
        dxf.update(version=rng.choice(["R12", "R2000"]), encoding=encodings[index % len(encodings)])
        if dxf["version"] == "R12" and dxf["grid"] == "lwpoly":
            dxf["grid"] = "lines"
        return "dxf", dxf, [_common(rng, lang="cn", header=rng.choice(["cn", "cn-en"]),
                                    placement=rng.choice(["right", "below", "colon"]))]
    if family == "dxf-bom":
        return "dxf", dxf, [_common(rng, bom=rng.choice(["above", "free"]), merged=rng.random() < 0.6,
                                    rows=rng.randrange(6, 15), header=rng.choice(["cn-en", "mass", "cn", "en"]))]
    if family == "dxf-bom-attrib":
        dxf.update(version=rng.choice(["R12", "R2000", "R2018"]), bom_rows="blocks", grid="lines")
        return "dxf", dxf, [_common(rng, bom=rng.choice(["above", "above", "free"]), merged=False,
                                    rows=rng.randrange(4, 13))]
    pdf = {"rotation": 0}
    if family == "pdf-vector":
        return "pdf", pdf, [_common(rng, placement=rng.choice(["right", "below", "above", "corner", "twoline",
                                                                "colon", "mixed"]))]
    if family == "pdf-tight":
        return "pdf", pdf, [_common(rng, placement="right", tight=True)]
    if family == "pdf-rotated":
        mode = ["sideways", "sideways-fixed", "attr-only"][index % 3]
        pdf["rotation"] = 0 if mode == "attr-only" else 90
        pdf["page_rotate"] = {"sideways": 0, "sideways-fixed": 270, "attr-only": 90}[mode]
        return "pdf", pdf, [_common(rng)]
    if family == "pdf-notdrawing":
        return "notdrawing", pdf, [_common(rng, bom="none")]
    if family == "pdf-placeholder":
        lang = rng.choice(["cn", "en"])
        ph = tuple(rng.sample(["零件名称", "材料", "版本", "重量"], rng.choice([1, 2])))
        return "pdf", pdf, [_common(rng, lang=lang, header="cn" if lang == "cn" else "en", placeholders=ph)]
    if family == "pdf-outlined":
        pdf["outlined"] = True
        return "pdf", pdf, [_common(rng, placement=rng.choice(["right", "below", "corner", "colon"]))]
    if family == "pdf-multipage":
        return "pdf", pdf, [_common(rng) for _ in range(rng.choice([2, 3]))]
    if family == "scan-clean":
        scan = {"dpi": 200, "rotation": 0, "level": "clean"}
        return "scan", scan, [_common(rng, placement=rng.choice(["right", "below", "above", "corner", "colon"]))]
    if family.startswith("scan-"):
        scan = {"dpi": int(family.split("-")[1]), "rotation": 0}
        return "scan", scan, [_common(rng, placement=rng.choice(["right", "below", "above", "corner", "colon"]))]
    raise ValueError(f"unknown family {family}")


def _twin(first, k):
    o = SheetOptions(**{f: getattr(first, f) for f in first.__dataclass_fields__})
    o.origin = (k * (frame.SIZES[first.size][0] + 30.0), 0.0)
    o.values = {}
    return o


def tags(writer, params, sheets):
    o = sheets[0]
    t = {writer, "tb-" + o.lang, "val-" + o.placement, "bom-" + o.bom}
    if o.bom != "none":
        t.add("hdr-" + o.header)
        t.add("dia-" + o.diameter)
        if o.merged:
            t.add("bom-merged")
    if o.mtext:
        t.add("mtext")
    if o.placeholders:
        t.add("placeholder")
    if o.tight:
        t.add("tight")
    if len(sheets) > 1:
        t.add("multi-sheet")
    if o.layout != "Model":
        t.add("paper-space")
    if writer == "dxf":
        t |= {"dxf-" + params["version"], "grid-" + params["grid"], "enc-" + params["encoding"]}
        if params["attrib"]:
            t.add("attrib")
        if params.get("bom_rows") == "blocks":
            t.add("bom-row-blocks")
    if params.get("rotation"):
        t.add("rot90")
    if params.get("page_rotate"):
        t.add(f"page-rotate-{params['page_rotate']}")
    if o.size != "A3":
        t.add("size-" + o.size)
    if o.omit:
        t.add("omitted-cell")
    if params.get("outlined"):
        t.add("outlined")
    if writer == "scan" and params.get("level") == "clean":
        t.add("clean")
    if writer == "scan":
        t.add(f"dpi-{params['dpi']}")
    return sorted(t)


def build_sheets(rng, sheet_options):
    first = compose.build(rng, sheet_options[0])
    out = [first]
    for o in sheet_options[1:]:
        if o.origin != (0.0, 0.0):  # a twin sharing the first sheet's frame block
            out.append(compose.with_values(rng, first, o, _values(rng, o)))
        else:
            out.append(compose.build(rng, o))
    return out


def _values(rng, o):
    return content.title_values(rng, o.lang)
