"""Title blocks and parts lists, each drawn at the bottom-right corner (xr, yb) of a sheet.

Every block function draws its grid and texts and returns the answer's fields: the six field
names mapped to what the sheet shows ("" for a cell that is there but empty). A field the block
has no cell for is left out of the answer.
"""
from .model import Sheet

THIN, WIDE = 0.25, 0.5


def _label(sheet, x, y, s, h=2.5, **k):
    return sheet.text(x, y, s, h, role="label", **k)


def _value(sheet, x, y, s, h=3.5, **k):
    if s == "":
        return None
    return sheet.text(x, y, s, h, role="value", **k)


def gb_full(sheet: Sheet, xr, yb, c, opts):
    """GB/T 10609.1: change and signature zone on the left, material cell, stage/weight/scale row,
    and on the right the unit name, drawing name and drawing number cells, none of them labelled."""
    x0, W, H = xr - 180, 180, 56
    rh = 7
    sheet.rect(x0, yb, W, H, WIDE)
    # left zone: 8 rows of 7 mm, columns 10 10 16 16 12 16
    cols = [0, 10, 20, 36, 52, 64, 80]
    for k in range(1, 8):
        sheet.line(x0, yb + k * rh, x0 + 80, yb + k * rh, THIN)
    for cx in cols[1:-1]:
        sheet.line(x0 + cx, yb, x0 + cx, yb + H, THIN)
    sheet.line(x0 + 80, yb, x0 + 80, yb + H, WIDE)
    heads = ["标记", "处数", "分区", "更改文件号", "签名", "年月日"]
    for k, s in enumerate(heads):
        _label(sheet, x0 + cols[k] + 1, yb + 4 * rh + 2, s, 2.5)
    person = c.person()
    for r, s in enumerate(["设计", "审核", "工艺", "批准"]):
        y = yb + (3 - r) * rh + 2
        _label(sheet, x0 + 1, y, s, 2.5)
        if r == 0:
            sheet.text(x0 + 11, y, person, 2.5)
        _label(sheet, x0 + 37, y, ["标准化", "", "", ""][r], 2.5) if r == 0 else None
    # middle zone x 80..130
    mx = x0 + 80
    sheet.line(mx, yb + 38, mx + 50, yb + 38, WIDE)
    sheet.line(mx, yb + 31, mx + 50, yb + 31, THIN)
    sheet.line(mx, yb + 18, mx + 50, yb + 18, THIN)
    sheet.line(mx, yb + 9, mx + 50, yb + 9, THIN)
    for k in range(1, 4):
        sheet.line(mx + 6.5 * k, yb + 18, mx + 6.5 * k, yb + 31, THIN)
    sheet.line(mx + 26, yb + 18, mx + 26, yb + 38, THIN)
    sheet.line(mx + 38, yb + 18, mx + 38, yb + 38, THIN)
    sheet.line(mx + 130 - 80, yb, mx + 50, yb + H, WIDE)
    _label(sheet, mx + 6, yb + 33, "阶段标记", 2.5)
    _label(sheet, mx + 28, yb + 33, "重量", 2.5)
    _label(sheet, mx + 40, yb + 33, "比例", 2.5)
    material, weight = c.material(), c.weight()
    if opts.get("empty_weight"):
        weight = ""
    _value(sheet, mx + 25, yb + 45, material, 5, ha="center")     # material cell, no label
    _value(sheet, mx + 32, yb + 22, weight, 3.5, ha="center")
    sheet.text(mx + 44, yb + 22, c.rng.choice(["1:1", "1:2", "2:1", "1:5"]), 3.5, ha="center")
    sheet.text(mx + 3, yb + 22, "S", 3.5)
    sheet.text(mx + 2, yb + 11.5, "共 1 张", 3)
    sheet.text(mx + 27, yb + 11.5, "第 1 张", 3)
    # right zone x 130..180: unit name, drawing name, drawing number
    rx = x0 + 130
    sheet.line(rx, yb + 38, rx + 50, yb + 38, THIN)
    sheet.line(rx, yb + 18, rx + 50, yb + 18, THIN)
    sheet.text(rx + 25, yb + 45, c.rng.choice(["华东机械厂", "新力重工", "金桥精密"]), 5, ha="center")
    number, name = c.number(), c.name()
    _value(sheet, rx + 25, yb + 25, name, 7, ha="center")
    _value(sheet, rx + 25, yb + 6, number, 5, ha="center")
    return {"图号": number, "零件名称": name, "材料": material, "重量": weight}


def gb_plain(sheet: Sheet, xr, yb, c, opts):
    """A small labelled block, label and value in cells side by side; 数量 sits above 比例 and
    重量 beside 设计, so a cut that ignores the rules joins them."""
    widths = [14, 40, 14, 16, 14, 22]
    rh = opts.get("row_h", 8)
    W, H = sum(widths), 4 * rh
    x0 = xr - W
    sheet.rect(x0, yb, W, H, WIDE)
    for k in range(1, 4):
        sheet.line(x0, yb + k * rh, xr, yb + k * rh, THIN)
    xs = [x0]
    for w in widths:
        xs.append(xs[-1] + w)
    for x in xs[1:-1]:
        sheet.line(x, yb, x, yb + 3 * rh, THIN)
    sheet.text(x0 + W / 2, yb + 3 * rh + rh / 2 - 2, c.rng.choice(["华东机械厂", "新力重工", "金桥精密"]), 4, ha="center")
    number, name, mat = c.number(), c.name(), c.material()
    qty, wt, rev = c.qty(), c.weight(), c.revision()
    if opts.get("empty_weight"):
        wt = ""
    rows = [  # top to bottom
        [("名称", name), ("数量", qty), ("版本", rev)],
        [("图号", number), ("比例", c.rng.choice(["1:1", "1:2", "2:1"])), ("日期", "2025.03")],
        [("材料", mat), ("重量", wt), ("设计", c.person())],
    ]
    for r, row in enumerate(rows):
        y = yb + (2 - r) * rh + (rh - 3.5) / 2
        for k, (lab, val) in enumerate(row):
            _label(sheet, xs[2 * k] + 1.5, y, lab, 3.5)
            role = "value" if lab in ("名称", "数量", "版本", "图号", "材料", "重量") else "other"
            if val:
                sheet.text(xs[2 * k + 1] + 1.5, y, val, 3.5, role=role)
    return {"图号": number, "零件名称": name, "材料": mat, "数量": qty, "重量": wt, "版本": rev}


ISO_LABELS = {
    "tune": {"title": "Title, supplementary title", "number": "Identification number", "rev": "Rev.",
             "material": "Material", "mass": "Mass (kg)", "qty": "Qty"},
    "holdout": {"title": "Title", "number": "Drawing number", "rev": "Revision",
                "material": "Material", "mass": "Weight (kg)", "qty": "Quantity"},
}


def iso7200(sheet: Sheet, xr, yb, c, opts):
    """ISO 7200 field layout (180 mm wide) with a material/mass/quantity strip above it. Labels are
    small in the top-left corner of each cell; with opts['unlabelled'] the title and number cells
    carry no label (known by position only)."""
    L = ISO_LABELS[opts.get("half", "tune")]
    x0, W = xr - 180, 180
    h = 9
    sheet.rect(x0, yb, W, 4 * h, WIDE)
    for k in range(1, 4):
        sheet.line(x0, yb + k * h, xr, yb + k * h, THIN)
    number, name, rev = c.number(), c.name(), c.revision()
    mat, mass, qty = c.material(), c.weight(), c.qty()
    if opts.get("empty_weight"):
        mass = ""

    def cell(x, y, w, lab, val, vh=3.5, hh=h, labelled=True, role="value"):
        sheet.line(x + w, y, x + w, y + hh, THIN)
        if labelled and lab:
            _label(sheet, x + 1, y + hh - 2.6, lab, 1.8)
        if val:
            sheet.text(x + 1.5, y + 1.6, val, vh, role=role)

    # strip (top row): material, mass, qty, scale
    y3 = yb + 3 * h
    cell(x0, y3, 80, L["material"], mat)
    cell(x0 + 80, y3, 40, L["mass"], mass)
    cell(x0 + 120, y3, 25, L["qty"], qty)
    cell(x0 + 145, y3, 35, "Scale", c.rng.choice(["1:1", "1:2", "2:1"]), role="other")
    # row 2: responsible dept, technical reference, document type, document status
    y2 = yb + 2 * h
    cell(x0, y2, 26, "Responsible dept.", "ENG", role="other")
    cell(x0 + 26, y2, 44, "Technical reference", c.person(), role="other")
    cell(x0 + 70, y2, 60, "Document type", "Part drawing", role="other")
    cell(x0 + 130, y2, 50, "Document status", "Released", role="other")
    # rows 0-1: legal owner (2 rows), created/approved, title (2 rows ... ) number/rev/date/sheet
    sheet.line(x0 + 70, yb, x0 + 70, yb + 2 * h, THIN)
    sheet.line(x0 + 70, yb + h, xr, yb + h, THIN)
    sheet.text(x0 + 4, yb + 6, c.rng.choice(["NORDTEC GMBH", "ACME WORKS", "KESTREL LTD"]), 5)
    _label(sheet, x0 + 1, yb + 2 * h - 2.6, "Legal owner", 1.8)
    sheet.line(x0 + 70, yb + h, x0 + 70, yb + 2 * h, THIN)
    cell(x0 + 70, yb + h, 35, "Created by", c.person(), role="other")
    sheet.line(x0 + 105, yb + h, x0 + 105, yb + 2 * h, THIN)
    # title spans the right part of row 1
    if not opts.get("unlabelled"):
        _label(sheet, x0 + 106, yb + 2 * h - 2.6, L["title"], 1.8)
    sheet.text(x0 + 107, yb + h + 1.8, name, 4.5, role="value")
    # row 0: identification number, rev, date, sheet
    cell(x0 + 70, yb, 60, L["number"], number, 4, labelled=not opts.get("unlabelled"))
    cell(x0 + 130, yb, 15, L["rev"], rev)
    cell(x0 + 145, yb, 20, "Date of issue", "2025-06-12", 2.5, role="other")
    cell(x0 + 165, yb, 15, "Sheet", "1/1", role="other")
    return {"图号": number, "零件名称": name, "材料": mat, "数量": qty, "重量": mass, "版本": rev}


def asme(sheet: Sheet, xr, yb, c, opts):
    """An ASME Y14.100-like block: TITLE, SIZE/CAGE CODE/DWG NO./REV, SCALE/WEIGHT/SHEET, and a
    left column MATERIAL/FINISH/QTY/DRAWN/CHECKED. With opts['abbrev'] the labels are 'PART:',
    'MATL:', 'WT:', 'QTY:', 'DWG:', 'REV:' followed by the value in the same cell."""
    W, H = 178, 50
    x0 = xr - W
    sheet.rect(x0, yb, W, H, WIDE)
    number, name, rev = c.number(), c.name(), c.revision()
    mat, wt, qty = c.material(), c.weight(), c.qty()
    if opts.get("empty_weight"):
        wt = ""
    ab = opts.get("abbrev")
    rx = x0 + 60
    sheet.line(rx, yb, rx, yb + H, WIDE)
    # right part rows: company 38..50, title 22..38, number row 10..22, scale row 0..10
    for y in (10, 22, 38):
        sheet.line(rx, yb + y, xr, yb + y, THIN)
    sheet.text(rx + 4, yb + 41, c.rng.choice(["KESTREL ENGINEERING", "BLUE RIDGE MFG", "ACME WORKS"]), 5)
    if ab:
        _label(sheet, rx + 2, yb + 28, "PART:", 3.5)
        sheet.text(rx + 16, yb + 28, name, 4.5, role="value")
    else:
        _label(sheet, rx + 1, yb + 35, "TITLE", 2)
        sheet.text(rx + 4, yb + 26, name, 5, role="value")
    for x in (14, 36, 96):
        sheet.line(rx + x, yb + 10, rx + x, yb + 22, THIN)
    _label(sheet, rx + 1, yb + 19.5, "SIZE", 2)
    sheet.text(rx + 4, yb + 12, "B", 4)
    _label(sheet, rx + 15, yb + 19.5, "CAGE CODE", 2)
    sheet.text(rx + 17, yb + 12, "1ABC2", 3.5)
    if ab:
        _label(sheet, rx + 37, yb + 13, "DWG:", 3.5)
        sheet.text(rx + 49, yb + 13, number, 3.5, role="value")
        _label(sheet, rx + 97, yb + 13, "REV:", 3.5)
        sheet.text(rx + 108, yb + 13, rev, 3.5, role="value")
    else:
        _label(sheet, rx + 37, yb + 19.5, "DWG NO.", 2)
        sheet.text(rx + 39, yb + 12, number, 4.5, role="value")
        _label(sheet, rx + 97, yb + 19.5, "REV", 2)
        sheet.text(rx + 100, yb + 12, rev, 4.5, role="value")
    for x in (30, 70):
        sheet.line(rx + x, yb, rx + x, yb + 10, THIN)
    sheet.text(rx + 2, yb + 3, "SCALE 1:2", 3)
    if ab:
        _label(sheet, rx + 32, yb + 3, "WT:", 3)
        if wt:
            sheet.text(rx + 41, yb + 3, wt, 3, role="value")
    else:
        _label(sheet, rx + 32, yb + 3, "WEIGHT", 3)
        if wt:
            sheet.text(rx + 50, yb + 3, wt, 3, role="value")
    sheet.text(rx + 72, yb + 3, c.rng.choice(["SHEET 1 OF 1", "SHEET 2 OF 2", "SHEET 1 OF 3"]), 3)
    # left column
    rows = [("MATL:" if ab else "MATERIAL", mat, "value"), ("FINISH:" if ab else "FINISH", "ANODIZE CLEAR", "other"),
            ("QTY:" if ab else "QTY", qty, "value"), ("DRAWN", c.person(), "other"), ("CHECKED", "", "other")]
    rh = H / len(rows)
    for k, (lab, val, role) in enumerate(rows):
        y = yb + H - (k + 1) * rh
        if k:
            sheet.line(x0, y + rh, rx, y + rh, THIN)
        if ab:
            _label(sheet, x0 + 1.5, y + 3, lab, 3)
            if val:
                sheet.text(x0 + 15, y + 3, val, 3, role=role)
        else:
            _label(sheet, x0 + 1, y + rh - 2.5, lab, 2)
            if val:
                sheet.text(x0 + 3, y + 1.5, val, 3.5, role=role)
    return {"图号": number, "零件名称": name, "材料": mat, "数量": qty, "重量": wt, "版本": rev}


LANG_LABELS = {
    "de": {"name": ["Benennung", "Titel"], "number": ["Zeichnungsnummer", "Sachnummer"], "material": ["Werkstoff"],
           "weight": ["Gewicht", "Masse"], "rev": ["Änderung", "Ausgabe"], "qty": ["Stückzahl", "Menge"]},
    "fr": {"name": ["Désignation"], "number": ["N° de plan", "Numéro de dessin"], "material": ["Matière"],
           "weight": ["Masse"], "rev": ["Indice"], "qty": ["Quantité"]},
    "ja": {"name": ["品名"], "number": ["図番"], "material": ["材質"], "weight": ["質量"], "rev": ["改訂", "版"],
           "qty": ["数量"]},
}


def lang_block(sheet: Sheet, xr, yb, c, opts):
    """German, French or Japanese labels, label small above the value in each cell."""
    lang = c.lang
    L = LANG_LABELS[lang]
    pick = 0 if opts.get("half", "tune") == "tune" else -1
    W, h = 170, 10
    x0 = xr - W
    sheet.rect(x0, yb, W, 3 * h, WIDE)
    for k in (1, 2):
        sheet.line(x0, yb + k * h, xr, yb + k * h, THIN)
    number, name, mat = c.number(), c.name(), c.material()
    wt, rev, qty = c.weight(), c.revision(), c.qty()
    if opts.get("empty_weight"):
        wt = ""
    grid = [  # (x, w, row, key, value)
        (0, 110, 2, "name", name), (110, 60, 2, "qty", qty),
        (0, 70, 1, "material", mat), (70, 40, 1, "weight", wt), (110, 60, 1, None, c.person()),
        (0, 110, 0, "number", number), (110, 30, 0, "rev", rev), (140, 30, 0, None, "1/1"),
    ]
    for x, w, row, key, val in grid:
        y = yb + row * h
        sheet.line(x0 + x + w, y, x0 + x + w, y + h, THIN)
        lab = L[key][pick] if key else {"de": ["Gezeichnet", "Blatt"], "fr": ["Dessiné", "Feuille"],
                                         "ja": ["設計", "枚数"]}[lang][0 if val != "1/1" else 1]
        _label(sheet, x0 + x + 1, y + h - 3, lab, 2.2)
        if val:
            sheet.text(x0 + x + 2, y + 1.5, val, 4, role="value" if key else "other")
    return {"图号": number, "零件名称": name, "材料": mat, "数量": qty, "重量": wt, "版本": rev}


BILINGUAL = [("图号", "DWG NO."), ("名称", "PART NAME"), ("材料", "MATERIAL"), ("数量", "QTY"), ("版本", "REV."),
             ("重量", "WEIGHT")]


def bilingual(sheet: Sheet, xr, yb, c, opts):
    """Label cells hold Chinese over English in one MTEXT ('图号\\PDWG NO.')."""
    W, rh = 150, 9
    x0 = xr - W
    rows = 3
    sheet.rect(x0, yb, W, rows * rh, WIDE)
    for k in range(1, rows):
        sheet.line(x0, yb + k * rh, xr, yb + k * rh, THIN)
    for x in (22, 75, 97):
        sheet.line(x0 + x, yb, x0 + x, yb + rows * rh, THIN)
    vals = {"图号": c.number(), "名称": c.name(), "材料": c.material(), "数量": c.qty(), "版本": c.revision(),
            "重量": c.weight()}
    if opts.get("empty_weight"):
        vals["重量"] = ""
    for k, (cn, en) in enumerate(BILINGUAL):
        row, col = k // 2, k % 2
        y = yb + (rows - 1 - row) * rh
        lx, vx = (x0 + 1, x0 + 23) if col == 0 else (x0 + 76, x0 + 98)
        sheet.text(lx, y + rh - 1.2, f"{cn}\\P{en}", 2.6, va="top", role="label", mtext=True)
        if vals[cn]:
            sheet.text(vx + 1, y + 2.5, vals[cn], 3.5, role="value")
    return {"图号": vals["图号"], "零件名称": vals["名称"], "材料": vals["材料"], "数量": vals["数量"],
            "版本": vals["版本"], "重量": vals["重量"]}


ATT_FIELDS = [("DWGNO", "图号", "图号"), ("NAME", "名称", "零件名称"), ("MAT", "材料", "材料"), ("QTY", "数量", "数量"),
              ("REV", "版本", "版本"), ("WT", "重量", "重量")]


def attdef_block(sheet: Sheet, xr, yb, c, opts):
    """Labels as plain texts of the block, values as ATTRIBs; some ATTRIBs are left at their ATTDEF
    default (the tag, the prompt, 'XXXX', or the label itself), which must read as empty."""
    W, rh = 140, 8
    x0 = xr - W
    sheet.rect(x0, yb, W, 3 * rh, WIDE)
    for k in (1, 2):
        sheet.line(x0, yb + k * rh, xr, yb + k * rh, THIN)
    for x in (18, 70, 88):
        sheet.line(x0 + x, yb, x0 + x, yb + 3 * rh, THIN)
    real = {"图号": c.number(), "零件名称": c.name(), "材料": c.material(), "数量": c.qty(), "版本": c.revision(),
            "重量": c.weight()}
    left_alone = set(c.rng.sample([f for _, _, f in ATT_FIELDS], c.rng.choice([1, 2, 3])))
    fields = {}
    for k, (tag, label, field) in enumerate(ATT_FIELDS):
        row, col = k // 2, k % 2
        y = yb + (2 - row) * rh + 2.2
        lx, vx = (x0 + 1.5, x0 + 19.5) if col == 0 else (x0 + 71.5, x0 + 89.5)
        _label(sheet, lx, y, label, 3.5)
        default = c.rng.choice(["XXXX", tag, label, f"请输入{label}", "-"]) if field in left_alone else ""
        shown = default if field in left_alone else real[field]
        sheet.attribs.append(_att(vx, y, tag, f"请输入{label}", default, shown))
        fields[field] = "" if field in left_alone else real[field]
    return fields


def _att(x, y, tag, prompt, default, shown):
    from .model import Attrib
    return Attrib(x, y, tag, prompt, default, shown)


def empty_abut(sheet: Sheet, xr, yb, c, opts):
    """Empty value cells beside full ones (weight empty next to 'SHEET 2 OF 2', material empty),
    and a drawing number written as two TEXTs on one baseline, the second starting inside the
    first's extent: it reads as one value without a blank."""
    W, rh = 160, 9
    x0 = xr - W
    sheet.rect(x0, yb, W, 3 * rh, WIDE)
    for k in (1, 2):
        sheet.line(x0, yb + k * rh, xr, yb + k * rh, THIN)
    for x in (20, 80, 100, 130):
        sheet.line(x0 + x, yb, x0 + x, yb + 3 * rh, THIN)
    number_a = f"SZ-{c.rng.randrange(1000, 9999)}"
    number_b = f"-{c.rng.randrange(1, 99):02d}"
    name, qty, rev = c.name(), c.qty(), c.revision()
    empty_mat = c.rng.random() < 0.5
    mat = "" if empty_mat else c.material()
    cells = [  # row top..bottom: (label, value) x2 + a fifth cell
        [("名称", name), ("数量", qty), c.rng.choice(["共 2 张", "SHEET 2 OF 2"])],
        [("材料", mat), ("重量", ""), c.rng.choice(["SHEET 2 OF 2", "第 2 张"])],
        [("图号", None), ("版本", rev), "1:1"],
    ]
    xs = [0, 20, 80, 100, 130]
    for r, row in enumerate(cells):
        y = yb + (2 - r) * rh + 2.6
        for k, (lab, val) in enumerate(row[:2]):
            _label(sheet, x0 + xs[2 * k] + 1.5, y, lab, 3.5)
            if val:
                sheet.text(x0 + xs[2 * k + 1] + 1.5, y, val, 3.5, role="value")
        sheet.text(x0 + 131.5, y, row[2], 2.8)
    # the abutting pair: second text starts a little inside the first one's advance
    y = yb + 2.6
    t1 = sheet.text(x0 + 21.5, y, number_a, 3.5, role="value")
    adv = len(number_a) * 3.5 * 0.62
    sheet.text(t1.x + adv * c.rng.uniform(0.9, 0.98), y, number_b, 3.5, role="value")
    return {"图号": number_a + number_b, "零件名称": name, "材料": mat, "数量": qty, "重量": "", "版本": rev}


BLOCKS = {"gb_full": gb_full, "gb_plain": gb_plain, "iso7200": iso7200, "asme": asme, "lang": lang_block,
          "bilingual": bilingual, "attdef": attdef_block, "empty_abut": empty_abut}


# ---------------------------------------------------------------- parts lists

BOM_HEADERS = {
    "cn": [("序号", 8, "seq"), ("代号", 38, "code"), ("名称", 40, "name"), ("数量", 10, "qty"), ("材料", 34, "material"),
           ("单件", 12, "unit_weight"), ("总计", 12, "total_weight"), ("备注", 26, "remark")],
    "bilingual": [("序号\\PNO.", 10, "seq"), ("代号\\PCODE", 38, "code"), ("名称\\PNAME", 42, "name"),
                  ("数量\\PQTY", 12, "qty"), ("材料\\PMATERIAL", 36, "material"), ("备注\\PREMARK", 42, "remark")],
    "en": [("ITEM", 12, "seq"), ("PART NUMBER", 40, "code"), ("DESCRIPTION", 56, "name"), ("QTY", 12, "qty"),
           ("MATERIAL", 40, "material"), ("REMARKS", 20, "remark")],
    "de": [("Pos.", 12, "seq"), ("Menge", 14, "qty"), ("Benennung", 56, "name"), ("Sachnummer", 44, "code"),
           ("Werkstoff", 44, "material")],
    "fr": [("Rep.", 12, "seq"), ("Qté", 14, "qty"), ("Désignation", 56, "name"), ("Référence", 44, "code"),
           ("Matière", 44, "material")],
    "ja": [("番号", 12, "seq"), ("品名", 56, "name"), ("図番", 44, "code"), ("数量", 14, "qty"), ("材質", 44, "material")],
}


def bom_table(sheet: Sheet, xr, yb, rows, style, rh=7.0, header_h=None, mtext_header=False):
    """A parts list whose header is at the bottom (GB 明细栏, ASME parts list), rows stacked upwards
    from it. Returns the answer rows (only the columns the table prints)."""
    heads = BOM_HEADERS[style]
    W = sum(w for _, w, _ in heads)
    x0 = xr - W
    hh = header_h or (10 if mtext_header else rh)
    top = yb + hh + len(rows) * rh
    sheet.line(x0, yb, x0, top, WIDE)
    sheet.line(xr, yb, xr, top, WIDE)
    sheet.line(x0, yb, xr, yb, WIDE)
    sheet.line(x0, yb + hh, xr, yb + hh, WIDE)
    sheet.line(x0, top, xr, top, THIN)
    x = x0
    for name, w, _ in heads:
        if x > x0:
            sheet.line(x, yb, x, top, THIN)
        if mtext_header:
            sheet.text(x + w / 2, yb + hh - 1.2, name, 2.6, ha="center", va="top", role="label", mtext=True)
        else:
            sheet.text(x + w / 2, yb + (hh - 3) / 2, name, 3, ha="center", role="label")
        x += w
    out = []
    for i, row in enumerate(rows):
        y = yb + hh + i * rh
        sheet.line(x0, y + rh, xr, y + rh, THIN)
        x = x0
        for _, w, key in heads:
            v = row.get(key, "")
            if v:
                if key == "seq" or key == "qty":
                    sheet.text(x + w / 2, y + (rh - 3.2) / 2, v, 3.2, ha="center", role="value")
                else:
                    sheet.text(x + 1.2, y + (rh - 3.2) / 2, v, 3.2, role="value")
            x += w
        out.append({k: row.get(k, "") for _, _, k in heads})
    return out, top, x0
