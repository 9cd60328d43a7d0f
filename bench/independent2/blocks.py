"""Title blocks and parts lists. Each block is drawn with its bottom right corner at (xr, yb);
it returns (fields, top y). The variant index v is 0 in the tune half and 1 in the holdout half
(label spellings and small layout differences)."""
from sheets import (DWG_NO, MAT, NAME, QTY, REV, WT, cell, cell_text, fit, label_cell, pick_rev_log, spaced,
                    text_width, wrap)


def _grid(s, x0, y_top, cols, rows, rh, h=2.2):
    """A small table of label / name / date cells, rows given top first."""
    y = y_top
    for row in rows:
        x = x0
        for w, t in zip(cols, row):
            label_cell(s, x, y - rh, x + w, y, t, h, "l")
            x += w
        y -= rh
    return y


# --- DIN 6771-1 style (German), change table above ----------------------------------------------------
HALBZEUG = ["Rd 50 DIN EN 10060", "Fl 40x10 EN 10058", "Blech 3 EN 10029", "Rohr 42,4x3,2 EN 10220", "4kt 30 EN 10059"]


def din(s, xr, yb, c, rng, v, change_strip=None, sheet_no=1, sheets=1):
    W = 185
    x0 = xr - W
    y = yb
    rev_label = ["Ausgabe", "Zust."][v]
    log = pick_rev_log(c, rng)
    if change_strip is None:
        change_strip = v == 1
    if change_strip:
        # the latest change written in the block's own bottom rows, labels under it
        ws = [12, 58, 22, 20, 25, 24, 24]
        labs = ["Zust.", "Änderung", "Datum", "Name", "Urspr.", "Ers. f.", "Ers. d."]
        last = log[-1]
        vals = [last[0], last[1], last[2], last[3], "", "", ""]
        x = x0
        for w, lab, val in zip(ws, labs, vals):
            label_cell(s, x, y, x + w, y + 4.5, lab, 2.0, "l")
            label_cell(s, x, y + 4.5, x + w, y + 9, val, 2.2, "l")
            x += w
        y += 9
    # body: person grid | company over title | number over sheet and revision
    body = 36
    gy = _grid(s, x0, y + body, [15, 22.5, 22.5],
               [["", "Datum", "Name"], ["Bearb.", c.date, c.person()], ["Gepr.", c.date, c.person()], ["Norm", "", ""]], 9)
    xc = x0 + 60
    cell(s, xc, y + 18, xc + 65, y + body, None, c.company, "alone", vh=3.2)
    name_lab = ["Benennung", "Benennung"][v]
    cell(s, xc, y, xc + 65, y + 18, name_lab, c.name, "corner", vh=5, lh=2.0, role=NAME)
    xn = xc + 65
    num_lab = ["Zeichnungsnummer", "Zeichnungs-Nr."][v]
    cell(s, xn, y + 18, xr, y + body, num_lab, c.number, "corner", vh=5, lh=2.0, role=DWG_NO)
    cell(s, xn, y, xn + 30, y + 18, "Blatt", rng.choice([f"{sheet_no}", f"{sheet_no} von {sheets}", f"{sheet_no}/{sheets}"]),
         "corner", vh=3.5, lh=2.0)
    cell(s, xn + 30, y, xr, y + 18, rev_label, c.rev, "corner", vh=5, lh=2.0, role=REV)
    y += body
    top = y + 10
    wt_lab = ["Masse in kg", "Gewicht (kg)"][v]
    strip = [(22, "Maßstab", c.scale, None), (63, "Werkstoff", c.material, MAT),
             (40, "Halbzeug", rng.choice(HALBZEUG), None), (30, wt_lab, c.weight, WT),
             (30, "Oberfläche", rng.choice(["Ra 3,2", "Ra 1,6", "ISO 1302"]), None)]
    x = x0
    for w, lab, val, role in strip:
        cell(s, x, y, x + w, top, lab, val, "corner", vh=3.5, lh=1.8, role=role or "other")
        x += w
    s.line(x0, yb, x0, top, 0.7)
    s.line(x0, top, xr, top, 0.7)
    # change table above the block: header next to the block, entries growing upward
    cols = [(12, ["Zust.", "Index"][v]), (93, ["Änderung", "Grund der Änderung"][v]), (25, "Datum"), (25, "Name"),
            (30, ["Grund", "Geprüft"][v])]
    yy = top
    x = x0
    for w, lab in cols:
        label_cell(s, x, yy, x + w, yy + 5, lab, 2.2, "l")
        x += w
    yy += 5
    for idx, why, date, who in log:
        vals = [idx, why, date, who, rng.choice(["Kundenwunsch", "Fertigung", "Fehler", ""]) if v == 0 else c.person()]
        x = x0
        for (w, _), val in zip(cols, vals):
            label_cell(s, x, yy, x + w, yy + 5, val, 2.5, "l")
            x += w
        yy += 5
    return {DWG_NO: c.number, NAME: c.name, MAT: c.material, WT: c.weight, REV: c.rev}, yy


# --- ISO 7200 style, labels in the local language --------------------------------------------------
LABELS = {
    "sl": dict(name=["Naziv", "Naziv"], num=["Št. risbe", "Številka risbe"], mat=["Material", "Material"],
               wt=["Masa", "Masa (kg)"], scale=["Merilo", "Merilo"], rev=["Izdaja", "Sprememba"],
               qty=["Količina", "Kos"], drawn="Risal", chk="Pregledal", date="Datum", sheet="List",
               doc="Delavniška risba", dtype="Vrsta dokumenta", lang="Jezik"),
    "cs": dict(name=["Název", "Název součásti"], num=["Číslo výkresu", "Č. výkresu"], mat=["Materiál", "Materiál"],
               wt=["Hmotnost", "Hmotnost (kg)"], scale=["Měřítko", "Měřítko"], rev=["Změna", "Index změny"],
               qty=["Počet kusů", "Ks"], drawn="Kreslil", chk="Schválil", date="Datum", sheet="List",
               doc="Výrobní výkres", dtype="Druh dokumentu", lang="Jazyk"),
    "pl": dict(name=["Nazwa", "Nazwa części"], num=["Nr rysunku", "Numer rysunku"], mat=["Materiał", "Materiał"],
               wt=["Masa", "Masa (kg)"], scale=["Skala", "Podziałka"], rev=["Rewizja", "Zmiana"],
               qty=["Ilość", "Ilość szt."], drawn="Rysował", chk="Sprawdził", date="Data", sheet="Arkusz",
               doc="Rysunek wykonawczy", dtype="Rodzaj dokumentu", lang="Język"),
    "es": dict(name=["Denominación", "Denominación"], num=["Plano nº", "Nº de plano"], mat=["Material", "Material"],
               wt=["Peso", "Peso (kg)"], scale=["Escala", "Escala"], rev=["Revisión", "Rev."],
               qty=["Cantidad", "Cant."], drawn="Dibujado", chk="Comprobado", date="Fecha", sheet="Hoja",
               doc="Plano de fabricación", dtype="Tipo de documento", lang="Idioma"),
    "it": dict(name=["Denominazione", "Titolo"], num=["Disegno n.", "N. disegno"], mat=["Materiale", "Materiale"],
               wt=["Peso", "Peso (kg)"], scale=["Scala", "Scala"], rev=["Revisione", "Rev."],
               qty=["Quantità", "Q.tà"], drawn="Disegnato", chk="Controllato", date="Data", sheet="Foglio",
               doc="Disegno di particolare", dtype="Tipo documento", lang="Lingua"),
    "vi": dict(name=["Tên chi tiết", "Tên gọi"], num=["Số bản vẽ", "Ký hiệu bản vẽ"], mat=["Vật liệu", "Vật liệu"],
               wt=["Khối lượng", "Khối lượng (kg)"], scale=["Tỷ lệ", "Tỷ lệ"], rev=["Phiên bản", "Lần sửa đổi"],
               qty=["Số lượng", "Số lượng"], drawn="Người vẽ", chk="Kiểm tra", date="Ngày", sheet="Tờ",
               doc="Bản vẽ chi tiết", dtype="Loại tài liệu", lang="Ngôn ngữ"),
}


def iso(s, xr, yb, c, rng, v, with_qty=True):
    L = LABELS[c.lang]
    x0 = xr - 180
    code = {"sl": "sl", "cs": "cs", "pl": "pl", "es": "es", "it": "it", "vi": "vi"}[c.lang]
    # bottom row: number, revision, date, language, sheet
    y = yb
    row = [(70, L["num"][v], c.number, DWG_NO, 5.0), (20, L["rev"][v], c.rev, REV, 3.5), (35, L["date"], c.date, None, 3.0),
           (15, L["lang"], code, None, 3.0), (40, L["sheet"], "1/1", None, 3.0)]
    x = x0
    for w, lab, val, role, vh in row:
        cell(s, x, y, x + w, y + 10, lab, val, "corner", vh=vh, lh=1.8, role=role or "other")
        x += w
    y += 10
    cell(s, x0, y, x0 + 110, y + 14, L["name"][v], c.name, "corner", vh=5, lh=1.8, role=NAME)
    cell(s, x0 + 110, y, xr, y + 14, L["mat"][v], c.material, "corner", vh=3.5, lh=1.8, role=MAT)
    y += 14
    top_row = [(30, L["drawn"], c.person(), None), (30, L["chk"], c.person(), None), (22, L["scale"][v], c.scale, None),
               (28, L["wt"][v], c.weight, WT)]
    if with_qty:
        top_row.append((20, L["qty"][v], c.qty, QTY))
    top_row.append((180 - sum(r[0] for r in top_row), L["dtype"], L["doc"], None))
    x = x0
    for w, lab, val, role in top_row:
        cell(s, x, y, x + w, y + 9, lab, val, "corner", vh=3.0, lh=1.8, role=role or "other")
        x += w
    y += 9
    cell(s, x0, y, xr, y + 9, None, c.company, "alone", vh=3.5)
    y += 9
    s.rect(x0, yb, xr, y, 0.7)
    f = {DWG_NO: c.number, NAME: c.name, MAT: c.material, WT: c.weight, REV: c.rev}
    if with_qty:
        f[QTY] = c.qty
    return f, y


def office(s, xr, yb, c, rng, v):
    """A block drawn in an office program: label boxes beside value boxes, two pairs a row."""
    L = LABELS[c.lang]
    x0 = xr - 180
    rows = [[(L["name"][v], c.name, NAME), (L["num"][v], c.number, DWG_NO)],
            [(L["mat"][v], c.material, MAT), (L["wt"][v], c.weight, WT)],
            [(L["scale"][v], c.scale, None), (L["rev"][v], c.rev, REV)],
            [(L["qty"][v], c.qty, QTY), (L["sheet"], "1/1", None)],
            [(L["drawn"], c.person(), None), (L["date"], c.date, None)]]
    rh = [9, 8, 8, 8, 8] if v == 0 else [10, 7, 7, 7, 7]
    y = yb + sum(rh)
    for row, h in zip(rows, rh):
        x = x0
        for lab, val, role in row:
            label_cell(s, x, y - h, x + 30, y, lab, 2.4, "l")
            cell(s, x + 30, y - h, x + 90, y, None, val, "alone", vh=3.5 if h < 9 else 4.2, role=role or "other")
            x += 90
        y -= h
    top = yb + sum(rh)
    cell(s, x0, top, xr, top + 10, None, c.company, "alone", vh=3.5)
    return {DWG_NO: c.number, NAME: c.name, MAT: c.material, WT: c.weight, REV: c.rev, QTY: c.qty}, top + 10


# --- GB style with letter-spaced labels, labels and values in one cell, stacked cells -------------------
def gb_cells(s, xr, yb, c, rng, v, styles=None):
    x0 = xr - 180
    H = 49
    lab = {"num": ["图号", "图样代号"][v], "name": ["名称", "图样名称"][v], "mat": ["材料", "材料标记"][v],
           "wt": "重量", "qty": "数量", "scale": "比例", "rev": "版次"}
    keys = ["num", "name", "mat", "wt", "qty", "scale", "rev"]
    if styles is None:
        styles = {k: rng.choice(["spaced", "inline", "stacked", "spaced"]) for k in keys}

    def put(k, x, y, w, h, val, role, vh):
        st = styles[k]
        if st == "spaced":
            lw = min(w * 0.42, 18)
            label_cell(s, x, y, x + lw, y + h, spaced(lab[k], rng), 2.8, "c")
            cell(s, x + lw, y, x + w, y + h, None, val, "alone", vh=vh, role=role)
        else:
            cell(s, x, y, x + w, y + h, lab[k], val, st, vh=vh, lh=2.6, role=role)

    # left: change record rows and signatures
    rows = [["", "", "", "", "", ""]]
    log = pick_rev_log(c, rng)[-2:]
    for idx, why, date, who in log:
        rows.append([idx, "1", "", f"GC-{rng.randint(100, 999)}", who, date])
    while len(rows) < 3:
        rows.insert(0, [""] * 6)
    rows = rows[-2:] + [["标记", "处数", "分区", "更改文件号", "签名", "年月日"]]
    rows += [["设计", c.person(), c.date, "标准化", "", ""], ["审核", c.person(), "", "", "", ""],
             ["工艺", "", "", "批准", c.person(), c.date], ["", "", "", "", "", ""]]
    _grid(s, x0, yb + H, [10, 12, 16, 16, 12, 14], rows, 7)
    # centre: material, weight | scale, quantity | revision, sheets, stage marks
    xc = x0 + 80
    put("mat", xc, yb + 35, 50, 14, c.material, MAT, 4.0)
    put("wt", xc, yb + 28, 25, 7, c.weight, WT, 3.0)
    put("scale", xc + 25, yb + 28, 25, 7, c.scale, "other", 3.0)
    put("qty", xc, yb + 21, 25, 7, c.qty, QTY, 3.0)
    put("rev", xc + 25, yb + 21, 25, 7, c.rev, REV, 3.0)
    label_cell(s, xc, yb + 14, xc + 50, yb + 21, "共 1 张  第 1 张", 2.5)
    label_cell(s, xc, yb, xc + 50, yb + 14, "阶段标记", 2.5)
    # right: company, name, number
    xn = xc + 50
    cell(s, xn, yb + 35, xr, yb + 49, None, c.company, "alone", vh=3.0)
    put("name", xn, yb + 14, 50, 21, c.name, NAME, 5.0)
    put("num", xn, yb, 50, 14, c.number, DWG_NO, 4.0)
    s.rect(x0, yb, xr, yb + H, 0.7)
    return {DWG_NO: c.number, NAME: c.name, MAT: c.material, WT: c.weight, QTY: c.qty, REV: c.rev}, yb + H, styles


# --- JIS style (Japanese) ---------------------------------------------------------------------------
def jis(s, xr, yb, c, rng, v):
    W = 170
    x0 = xr - W
    y = yb
    rev_lab = ["改訂", "訂正"][v]
    ppl = [("設計", c.person()), ("製図", c.person()), ("検図", c.person()), ("承認", c.person())]
    x = x0
    for lab, who in ppl:
        cell(s, x, y, x + 30, y + 8, lab, who, "beside", vh=3.0, lh=2.6)
        x += 30
    cell(s, x, y, x + 20, y + 8, rev_lab, c.rev, "corner", vh=3.5, lh=1.8, role=REV)
    cell(s, x + 20, y, xr, y + 8, "日付", c.date, "corner", vh=2.6, lh=1.8)
    y += 8
    num_lab = ["図番", "図面番号"][v]
    cell(s, x0, y, x0 + 100, y + 16, "品名", c.name, "corner", vh=5.0, lh=2.2, role=NAME)
    cell(s, x0 + 100, y, xr, y + 16, num_lab, c.number, "corner", vh=4.5, lh=2.2, role=DWG_NO)
    y += 16
    strip = [(30, "尺度", c.scale, None), (30, "投影法", "第三角法", None), (40, "質量(kg)" if v == 0 else "質量 kg", c.weight, WT),
             (30, "数量", c.qty, QTY), (40, "材質", c.material, MAT)]
    x = x0
    for w, lab, val, role in strip:
        cell(s, x, y, x + w, y + 8, lab, val, "corner", vh=3.0, lh=1.8, role=role or "other")
        x += w
    y += 8
    cell(s, x0, y, xr, y + 8, None, c.company, "alone", vh=3.5)
    y += 8
    s.rect(x0, yb, xr, y, 0.7)
    return {DWG_NO: c.number, NAME: c.name, MAT: c.material, WT: c.weight, QTY: c.qty, REV: c.rev}, y


# --- the block of a 3D-CAD program's default sheet (English) -----------------------------------------------
def cad_en(s, xr, yb, c, rng, v):
    x0 = xr - 180
    H = 42
    cell(s, x0, yb + 28, x0 + 45, yb + H, "MATERIAL:", c.material, "corner", vh=3.2, lh=2.0, role=MAT)
    cell(s, x0, yb + 14, x0 + 45, yb + 28, "FINISH:", rng.choice(["ANODIZE CLEAR", "ZINC PLATED", "NONE", "BLACK OXIDE"]),
         "corner", vh=2.8, lh=2.0)
    cell(s, x0, yb, x0 + 45, yb + 14, None, "DIMENSIONS ARE IN MM", "alone", vh=2.2)
    rows = [["", "NAME", "DATE"], ["DRAWN", c.person(), c.date], ["CHECKED", c.person(), c.date], ["ENG APPR.", "", ""],
            ["MFG APPR.", "", ""], ["Q.A.", "", ""], ["COMMENTS:", "", ""]]
    _grid(s, x0 + 45, yb + H, [20, 20, 20], rows, 6, 2.0)
    xt = x0 + 105
    cell(s, xt, yb + 32, xr, yb + H, None, c.company, "alone", vh=3.0)
    cell(s, xt, yb + 18, xr, yb + 32, "TITLE:", c.name, "corner", vh=4.5, lh=2.0, role=NAME)
    cell(s, xt, yb + 6, xt + 12, yb + 18, "SIZE", rng.choice(["A3", "A", "B"]), "corner", vh=3.5, lh=1.8)
    cell(s, xt + 12, yb + 6, xt + 57, yb + 18, ["DWG. NO.", "DWG NO."][v], c.number, "corner", vh=4.0, lh=1.8, role=DWG_NO)
    cell(s, xt + 57, yb + 6, xr, yb + 18, "REV", c.rev, "corner", vh=4.0, lh=1.8, role=REV)
    cell(s, xt, yb, xt + 25, yb + 6, "SCALE", c.scale, "inline", vh=2.2, sep=": ")
    cell(s, xt + 25, yb, xt + 50, yb + 6, "WEIGHT", c.weight, "inline", vh=2.2, sep=": ", role=WT)
    cell(s, xt + 50, yb, xr, yb + 6, None, "SHEET 1 OF 1", "alone", vh=2.2)
    s.rect(x0, yb, xr, yb + H, 0.7)
    return {DWG_NO: c.number, NAME: c.name, MAT: c.material, WT: c.weight, REV: c.rev}, yb + H


# --- parts lists ------------------------------------------------------------------------------------------
BOM_COLS = {
    "cad": [("ITEM NO.", "seq", 14), ("PART NUMBER", "code", 42), ("DESCRIPTION", "name", 50), ("QTY.", "qty", 12)],
    "cad_mat": [("ITEM NO.", "seq", 14), ("PART NUMBER", "code", 40), ("DESCRIPTION", "name", 44), ("MATERIAL", "material", 30),
                ("QTY.", "qty", 12)],
    "en": [("ITEM", "seq", 12), ("PART NO.", "code", 40), ("DESCRIPTION", "name", 50), ("QTY", "qty", 12), ("MATERIAL", "material", 36)],
    "de": [("Pos.", "seq", 12), ("Menge", "qty", 14), ("Einheit", None, 14), ("Benennung", "name", 50),
           ("Sachnummer", "code", 45), ("Werkstoff", "material", 50)],
    "de2": [("Pos.", "seq", 12), ("Menge", "qty", 14), ("Einheit", None, 14), ("Benennung", "name", 55),
            ("Sachnummer / Norm-Kurzbezeichnung", "code", 55), ("Bemerkung", None, 35)],
    "zh": [("序号", "seq", 10), ("代号", "code", 40), ("名称", "name", 40), ("数量", "qty", 10), ("材料", "material", 30),
           ("单重", "unit_weight", 15), ("备注", None, 25)],
    "ja": [("番号", "seq", 12), ("図番", "code", 40), ("品名", "name", 45), ("材質", "material", 30), ("数量", "qty", 13),
           ("備考", None, 30)],
}


def bom(s, xr, y_edge, rows, style, header="bottom", h=2.5, explode=False, wrap_cells=True):
    """A parts list whose right edge is xr. header "bottom": the header row sits on y_edge and the
    items grow upward from it (item 1 nearest the header); "top": the header hangs from y_edge and the
    items follow downward. Cells too long for their column wrap onto further lines and the row grows,
    as a 3D-CAD program exports its table. Returns (answer rows, far y)."""
    cols = BOM_COLS[style]
    W = sum(w for _, _, w in cols)
    x0 = xr - W
    pad = 1.6
    lh = h * 1.5

    def lines_of(t, w):
        if not t:
            return []
        if not wrap_cells:
            return [t]
        out = wrap(t, h, w - 2 * pad)
        return out if all(text_width(l, h) <= w - 2 * pad for l in out) else [t]

    def row_height(cells):
        n = max([len(lines_of(t, w)) for t, w in cells] + [1])
        return max(5.5, n * lh + 2.4)

    def draw_row(yb, hh, cells, role):
        x = x0
        for t, w in cells:
            s.rect(x, yb, x + w, yb + hh, 0.25)
            ls = lines_of(t, w)
            if ls:
                hh_ = min(h, fit(max(ls, key=lambda l: text_width(l, h)), h, w - 2 * pad))
                top_base = yb + hh - 1.2 - hh_ if len(ls) > 1 else yb + (hh - hh_) / 2
                if explode and len(ls) > 1:
                    for k, l in enumerate(ls):
                        s.text(x + pad, top_base - k * lh, hh_, l, role=role)
                else:
                    s.text(x + pad, top_base, hh_, ls, role=role)
            x += w

    head = [(t, w) for t, _, w in cols]
    filler = {"Einheit": "Stk"}          # printed columns nobody's answer asks for
    body = [[(r.get(k, "") if k else filler.get(t, ""), w) for t, k, w in cols] for r in rows]
    answers = [{k: r.get(k, "") for _, k, _ in cols if k} for r in rows]
    if header == "bottom":
        y = y_edge
        hh = row_height(head)
        draw_row(y, hh, head, "bom-head")
        y += hh
        for cells in body:
            hh = row_height(cells)
            draw_row(y, hh, cells, "bom")
            y += hh
        s.line(x0, y_edge, x0, y, 0.7)
        return answers, y
    y = y_edge
    hh = row_height(head)
    y -= hh
    draw_row(y, hh, head, "bom-head")
    for cells in body:
        hh = row_height(cells)
        y -= hh
        draw_row(y, hh, cells, "bom")
    s.rect(x0, y, xr, y_edge, 0.7)
    return answers, y
