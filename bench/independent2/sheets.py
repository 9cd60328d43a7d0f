"""A drawing sheet as rules and texts in millimetres (origin bottom left), what each half fills
in, and the title blocks and parts lists laid out the way the shops that use them draw them.

A block builder draws into a Sheet and returns the answer fields it printed: the keys are the
six field names of the answer format, a field the block has no cell for is left out.
"""
DWG_NO, NAME, MAT, QTY, WT, REV = "图号", "零件名称", "材料", "数量", "重量", "版本"


class Text:
    def __init__(self, x, y, h, lines, ha="l", role="other"):
        self.x, self.y, self.h = x, y, h
        self.lines = [lines] if isinstance(lines, str) else list(lines)
        self.ha, self.role = ha, role            # ha: l / c / r; y is the first line's baseline

    @property
    def joined(self):
        return " ".join(self.lines)


class Sheet:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.lang = None
        self.lines = []                          # (x0, y0, x1, y1, width)
        self.texts = []
        self.circles = []                        # (x, y, r, width)

    def line(self, x0, y0, x1, y1, w=0.25):
        self.lines.append((x0, y0, x1, y1, w))

    def rect(self, x0, y0, x1, y1, w=0.25):
        self.line(x0, y0, x1, y0, w)
        self.line(x1, y0, x1, y1, w)
        self.line(x1, y1, x0, y1, w)
        self.line(x0, y1, x0, y0, w)

    def text(self, x, y, h, s, ha="l", role="other"):
        t = Text(x, y, h, s, ha, role)
        self.texts.append(t)
        return t


def is_wide(c):
    return ord(c) >= 0x2E80


def text_width(s, h):
    """Width in mm of s at cap height h, a little generous for the sans faces the writers use."""
    return sum(h * (1.38 if is_wide(c) else (0.5 if c in " .,:;1il|" else 0.86)) for c in s)


def fit(s, h, room):
    """The largest height up to h at which s fits in room millimetres."""
    w = text_width(s, h)
    return h if w <= room else max(1.6, h * room / w)


def wrap(s, h, room):
    """Splits s at blanks into lines that fit room (as a CAD table cell wraps)."""
    words, out, cur = s.split(" "), [], ""
    for w in words:
        cand = (cur + " " + w).strip()
        if cur and text_width(cand, h) > room:
            out.append(cur)
            cur = w
        else:
            cur = cand
    out.append(cur)
    return out


# --- a cell -----------------------------------------------------------------------------------
def cell(s, x0, y0, x1, y1, label=None, value=None, style="corner", vh=3.5, lh=1.8, role="value", ha="l", sep=None):
    """Rules of one cell and its texts. Styles: corner (small label in the top left corner,
    value below), beside (label left half, value right half, no rule between), inline ("label: value"
    as one text), stacked (label over value as one two-line text), alone (value only, centred)."""
    s.rect(x0, y0, x1, y1, 0.25)
    cell_text(s, x0, y0, x1, y1, label, value, style, vh, lh, role, ha, sep)


def cell_text(s, x0, y0, x1, y1, label, value, style="corner", vh=3.5, lh=1.8, role="value", ha="l", sep=None):
    w, hgt = x1 - x0, y1 - y0
    value = value or ""
    if style == "corner":
        if label:
            s.text(x0 + 1.0, y1 - 1.0 - lh, lh, label, role="label")
        if value:
            h = fit(value, min(vh, hgt - lh - 2.0), w - 3)
            if ha == "c":
                s.text((x0 + x1) / 2, y0 + (hgt - lh - 1.0 - h) / 2, h, value, "c", role)
            else:
                s.text(x0 + 2.0, y0 + (hgt - lh - 1.0 - h) / 2, h, value, role=role)
    elif style == "beside":
        h = min(vh, hgt - 2)
        if label:
            s.text(x0 + 1.5, y0 + (hgt - lh) / 2, fit(label, lh, w * 0.45), label, role="label")
        if value:
            s.text(x0 + w * 0.45, y0 + (hgt - h) / 2, fit(value, h, w * 0.55 - 1), value, role=role)
    elif style == "inline":
        if sep is None:
            sep = "：" if label and any(is_wide(c) for c in label) else ": "
        t = (label + sep + value) if label else value
        h = fit(t, min(vh, hgt - 2), w - 3)
        s.text(x0 + 1.5, y0 + (hgt - h) / 2, h, t, role=role)
    elif style == "stacked":
        h = min(vh, (hgt - 2) / 2.6)
        lines = [label, value] if value else [label]
        h = min(fit(label, h, w - 3), fit(value, h, w - 3) if value else h)
        s.text(x0 + 1.5, y1 - 1.2 - h, h, lines, role=role if value else "label")
    elif style == "alone":
        if value:
            h = fit(value, min(vh, hgt - 2), w - 2)
            s.text((x0 + x1) / 2, y0 + (hgt - h) / 2, h, value, "c", role)
    else:
        raise ValueError(style)


def label_cell(s, x0, y0, x1, y1, label, h=2.5, ha="c"):
    s.rect(x0, y0, x1, y1, 0.25)
    if label:
        h = fit(label, min(h, y1 - y0 - 1.5), x1 - x0 - 1.5)
        x = (x0 + x1) / 2 if ha == "c" else x0 + 1.2
        s.text(x, y0 + (y1 - y0 - h) / 2, h, label, ha, "label")


def spaced(label, rng, gap=None):
    """A CJK label written with blanks between its characters ("图    号"), as GB blocks print them."""
    if len(label) > 3:
        return label
    g = gap if gap is not None else rng.choice([2, 3, 4])
    return (" " * g).join(label)


# --- a frame and a part view --------------------------------------------------------------------
SIZES = {"A3": (420, 297), "A2": (594, 420), "A4": (297, 210), "A1": (841, 594)}


def frame(s, left=20, margin=10):
    s.rect(left, margin, s.w - margin, s.h - margin, 0.7)
    return left, margin, s.w - margin, s.h - margin


def part_view(s, rng, x0, y0, x1, y1, dim_style="en"):
    """A plate with holes in two views, centre lines and a few dimension texts (numbers that are
    nobody's field)."""
    cx = x0 + (x1 - x0) * rng.uniform(0.25, 0.35)
    cy = y0 + (y1 - y0) * rng.uniform(0.6, 0.7)
    w, h = rng.uniform(60, 110), rng.uniform(40, 70)
    s.rect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 0.5)
    r = rng.uniform(4, 9)
    for dx in (-w / 3, w / 3):
        s.circles.append((cx + dx, cy, r, 0.5))
        s.line(cx + dx - r - 3, cy, cx + dx + r + 3, cy, 0.18)
        s.line(cx + dx, cy - r - 3, cx + dx, cy + r + 3, 0.18)
    sx = cx + w / 2 + 35
    s.rect(sx, cy - h / 2, sx + rng.uniform(12, 25), cy + h / 2, 0.5)
    dim = round(w)
    s.line(cx - w / 2, cy + h / 2 + 10, cx + w / 2, cy + h / 2 + 10, 0.18)
    s.text(cx, cy + h / 2 + 11, 3.5, str(dim), "c")
    s.text(cx - w / 3 + r + 2, cy + r + 2, 3.5, ("Ø" if rng.random() < 0.7 else "⌀") + f"{2 * r:.0f}" + rng.choice(["", " H7"]))
    s.text(cx - w / 2 - 8, cy, 3.5, f"{round(h)}")
    tol = {"de": "Allgemeintoleranzen ISO 2768-mK", "en": "UNLESS OTHERWISE SPECIFIED: TOLERANCES ISO 2768-m",
           "zh": "未注公差按 GB/T 1804-m", "ja": "普通公差 JIS B 0405 中級", "sl": "Splošne tolerance ISO 2768-m",
           "cs": "Nepředepsané tolerance ISO 2768-m", "pl": "Tolerancje ogólne ISO 2768-m",
           "es": "Tolerancias generales ISO 2768-m", "it": "Tolleranze generali UNI EN 22768-m",
           "vi": "Dung sai chung ISO 2768-m"}[dim_style]
    s.text(x0 + 8, y0 + 8, 3.0, tol)


# --- what each half fills in -----------------------------------------------------------------------
NAMES = {
    "de": ["Lagerdeckel", "Grundplatte", "Antriebswelle", "Zahnradgehäuse", "Spannhülse", "Führungsschiene",
           "Flanschplatte", "Halterung links", "Distanzring", "Klemmhebel", "Zwischenwelle", "Lagerbock"],
    "sl": ["Pokrov ležaja", "Osnovna plošča", "Pogonska gred", "Nosilec motorja", "Distančni obroč", "Prirobnica",
           "Vodilo", "Ohišje"],
    "cs": ["Víko ložiska", "Základová deska", "Hnací hřídel", "Držák motoru", "Distanční kroužek", "Příruba",
           "Vodítko", "Skříň převodovky"],
    "pl": ["Pokrywa łożyska", "Płyta podstawy", "Wał napędowy", "Wspornik silnika", "Pierścień dystansowy",
           "Kołnierz", "Prowadnica", "Obudowa przekładni"],
    "en": ["MOUNTING BRACKET", "DRIVE SHAFT", "BEARING HOUSING", "BASE PLATE", "IDLER PULLEY", "SIDE COVER",
           "MOTOR ADAPTER", "GUIDE RAIL", "CLAMP BLOCK", "SPACER RING", "GEAR HOUSING", "TENSIONER ARM"],
    "zh": ["轴承座", "主动轴", "端盖", "底板", "支架", "齿轮箱体", "连接法兰", "导向套", "压板", "调整垫片",
           "皮带轮", "箱盖"],
    "ja": ["軸受ハウジング", "ベースプレート", "駆動軸", "モータブラケット", "スペーサ", "フランジ", "ガイドレール",
           "カバー", "クランプ", "アイドラプーリ"],
    "es": ["Soporte del motor", "Eje de transmisión", "Placa base", "Tapa del rodamiento", "Brida de unión",
           "Guía lineal", "Carcasa", "Casquillo separador"],
    "it": ["Supporto motore", "Albero di trasmissione", "Piastra di base", "Coperchio cuscinetto", "Flangia",
           "Guida lineare", "Carter", "Distanziale"],
    "vi": ["Gối đỡ trục", "Trục truyền động", "Tấm đế", "Nắp ổ bi", "Mặt bích", "Thanh dẫn hướng", "Vỏ hộp số",
           "Bạc lót"],
}
MATERIALS = {
    "eu": ["S235JR", "C45E", "42CrMo4", "EN AW-6082 T6", "X5CrNi18-10", "1.4301", "EN-GJL-250", "POM-C",
           "16MnCr5", "11SMnPb30", "S355J2", "PA 6"],
    "zh": ["Q235B", "45", "40Cr", "HT200", "06Cr19Ni10", "6061-T6", "QT450-10", "20CrMnTi", "H62", "Q345B"],
    "ja": ["SS400", "S45C", "SUS304", "A5052", "SCM440", "SPCC", "FC250", "C3604", "SUS303", "POM"],
    "us": ["AISI 1045", "6061-T6 ALUM", "AISI 304", "ASTM A36", "4140 STEEL", "DELRIN", "17-4 PH", "7075-T6"],
}
PEOPLE = {"de": ["Müller", "Schmidt", "Weber", "Krause", "Hofmann", "Lang"], "zh": ["张伟", "李强", "王芳", "赵磊", "陈静"],
          "ja": ["佐藤", "鈴木", "高橋", "田中", "伊藤"], "en": ["J. SMITH", "R. BROWN", "K. LEE", "M. DAVIS"],
          "sl": ["Novak", "Horvat", "Kovačič"], "cs": ["Novák", "Svoboda", "Dvořák"], "pl": ["Nowak", "Kowalski", "Wiśniewski"],
          "es": ["García", "Martínez", "López"], "it": ["Rossi", "Bianchi", "Ferrari"], "vi": ["Nguyễn Văn An", "Trần Thị Bình", "Lê Minh"]}
COMPANIES = {"de": ["Hoffmann Antriebstechnik GmbH", "Kessler Maschinenbau AG", "Brandt & Söhne GmbH"],
             "zh": ["华鑫精密机械有限公司", "东升传动设备厂", "宏远自动化科技有限公司"],
             "ja": ["株式会社 山田精機", "東和工業株式会社", "丸栄製作所"],
             "en": ["NORTHFIELD AUTOMATION INC.", "BLUE RIVER MACHINE WORKS", "HARBOR PRECISION LTD"],
             "sl": ["Strojegradnja Kranj d.o.o."], "cs": ["Strojírny Brno s.r.o."], "pl": ["Zakład Mechaniczny Sp. z o.o."],
             "es": ["Talleres Mecánicos Ibéricos S.L."], "it": ["Officine Meccaniche Lombarde S.p.A."],
             "vi": ["Công ty TNHH Cơ khí Sao Mai"]}
STD_PARTS = {"eu": [("ISO 4762 M8x25", "Zylinderschraube"), ("ISO 7089 8", "Scheibe"), ("DIN 625 6204-2RS", "Rillenkugellager"),
                    ("ISO 2338 6m6x20", "Zylinderstift"), ("DIN 471 20x1.2", "Sicherungsring"), ("ISO 4032 M10", "Sechskantmutter")],
             "en": [("ISO 4762 M6x20", "HEX SOCKET HEAD CAP SCREW"), ("ISO 7089 6", "PLAIN WASHER"),
                    ("6204-2RS", "DEEP GROOVE BALL BEARING"), ("ISO 8734 5x16", "DOWEL PIN HARDENED"),
                    ("DIN 471 25x1.2", "EXTERNAL RETAINING RING"), ("ISO 4032 M8", "HEXAGON NUT STYLE 1")],
             "zh": [("GB/T 70.1 M8×25", "内六角圆柱头螺钉"), ("GB/T 97.1 8", "平垫圈"), ("GB/T 276 6204", "深沟球轴承"),
                    ("GB/T 119.1 6×20", "圆柱销"), ("GB/T 894 20", "轴用弹性挡圈")],
             "ja": [("JIS B 1176 M8×25", "六角穴付きボルト"), ("JIS B 1256 8", "平座金"), ("6204ZZ", "深溝玉軸受"),
                    ("JIS B 1354 6×20", "平行ピン")]}


def half_pick(rng, pool, half):
    """Tune draws from the even entries of a list, holdout from the odd ones."""
    part = pool[0::2] if half == "tune" else pool[1::2]
    return rng.choice(part or pool)


class Content:
    def __init__(self, rng, lang, half, mat_kind=None):
        self.rng, self.lang, self.half = rng, lang, half
        self.mat_kind = mat_kind or {"zh": "zh", "ja": "ja", "en": "us"}.get(lang, "eu")
        self.comma = lang in ("de", "sl", "cs", "pl", "es", "it", "vi")
        r = rng
        if lang == "de":
            self.number = half_pick(r, [f"{r.randint(10, 99)}-{r.randint(1000, 9999)}.{r.randint(1, 99):02d}",
                                        f"ZN {r.randint(100, 999)}-{r.randint(10, 99)}-{r.randint(100, 999)}",
                                        f"A{r.randint(1, 4)}-{r.randint(10000, 99999)}-0{r.randint(1, 9)}",
                                        f"{r.randint(100, 999)}.{r.randint(100, 999)}.{r.randint(10, 99)}"], half)
        elif lang == "zh":
            self.number = half_pick(r, [f"{r.choice('HGZTJ')}{r.choice('XDSB')}-{r.randint(100, 999)}-{r.randint(1, 30):02d}",
                                        f"ZJ{r.randint(1, 9)}.{r.randint(100, 999)}.{r.randint(1, 99):03d}",
                                        f"{r.choice('ABCDK')}{r.randint(10, 99)}.{r.randint(10, 99)}.{r.randint(10, 99)}-{r.randint(1, 9)}",
                                        f"GX{r.randint(1000, 9999)}-{r.randint(10, 99)}"], half)
        elif lang == "ja":
            self.number = half_pick(r, [f"{r.choice(['A', 'B', 'M'])}{r.randint(1, 3)}-{r.randint(10000, 99999)}-{r.randint(1, 20):02d}",
                                        f"YS-{r.randint(100, 999)}-{r.randint(1000, 9999)}",
                                        f"{r.randint(10, 99)}{r.choice('KMT')}{r.randint(1000, 9999)}",
                                        f"TK{r.randint(100, 999)}-{r.randint(10, 99)}"], half)
        else:
            pre = {"en": ["NF", "BR", "MW"], "sl": ["RV", "SK"], "cs": ["VY", "SB"], "pl": ["RM", "ZM"],
                   "es": ["PL", "TM"], "it": ["DS", "OM"], "vi": ["BV", "SM"]}[lang]
            self.number = half_pick(r, [f"{r.choice(pre)}-{r.randint(1000, 9999)}-{r.randint(1, 99):02d}",
                                        f"{r.choice(pre)}{r.randint(100, 999)}.{r.randint(10, 99)}.{r.randint(100, 999)}",
                                        f"{r.randint(100, 999)}-{r.randint(100, 999)}-{r.choice('ABCD')}{r.randint(1, 9)}",
                                        f"{r.choice(pre)}{r.randint(10000, 99999)}"], half)
        self.name = half_pick(r, NAMES[lang], half)
        self.material = half_pick(r, MATERIALS[self.mat_kind], half)
        self.qty = str(r.choice([1, 1, 2, 2, 4, 6, 8, 10, 12, 24]))
        self.weight = self.num(r.uniform(0.05, 40), 2 if r.random() < 0.6 else 3)
        self.rev = half_pick(r, ["A", "B", "C", "D", "01", "02", "03", "E", "F", "04"], half)
        self.scale = r.choice(["1:1", "1:2", "2:1", "1:5", "1:2,5" if self.comma else "1:2.5"])
        self.people = PEOPLE[lang]
        self.company = r.choice(COMPANIES[lang])
        y, m, d = r.randint(2019, 2025), r.randint(1, 12), r.randint(1, 28)
        self.date_year = str(y)
        self.date = {"de": f"{d:02d}.{m:02d}.{y}", "sl": f"{d}.{m}.{y}", "cs": f"{d}.{m}.{y}", "pl": f"{d:02d}.{m:02d}.{y}",
                     "zh": f"{y}.{m:02d}.{d:02d}", "ja": f"{y}.{m:02d}.{d:02d}", "en": f"{m:02d}/{d:02d}/{y}",
                     "es": f"{d:02d}/{m:02d}/{y}", "it": f"{d:02d}/{m:02d}/{y}", "vi": f"{d:02d}/{m:02d}/{y}"}[lang]

    def num(self, v, digits):
        s = f"{v:.{digits}f}"
        return s.replace(".", ",") if self.comma else s

    def person(self):
        return self.rng.choice(self.people)

    def bom_rows(self, n, std_kind="eu", names_lang=None):
        """n parts-list rows: own parts numbered from the drawing number, standard parts by their standard."""
        r, rows = self.rng, []
        base = self.number.rsplit("-", 1)[0] if "-" in self.number else self.number
        nl = names_lang or self.lang
        for i in range(1, n + 1):
            if r.random() < 0.35:
                code, name = r.choice(STD_PARTS[std_kind])
                mat, qty = "", str(r.choice([2, 4, 4, 6, 8, 12]))
            else:
                code = f"{base}-{i + 1:02d}" if r.random() < 0.7 else f"{base}.{i:02d}"
                name = half_pick(r, NAMES[nl], self.half)
                mat = half_pick(r, MATERIALS[self.mat_kind], self.half)
                qty = str(r.choice([1, 1, 1, 2, 2, 4]))
            rows.append({"seq": str(i), "code": code, "name": name, "qty": qty, "material": mat,
                         "unit_weight": self.num(r.uniform(0.01, 5), 2)})
        return rows


def pick_rev_log(c, rng):
    """Earlier revisions and the current one for a change table: [(index, text, date, name)]."""
    letters = {"A": "", "B": "A", "C": "AB", "D": "ABC", "E": "ABCD", "F": "ABCDE"}
    cur = c.rev
    if cur in letters:
        earlier = list(letters[cur])
    else:
        earlier = [f"{k:02d}" for k in range(0, int(cur))]
    reasons = {"de": ["Bohrung Ø8 ergänzt", "Maß 45 war 44", "Werkstoff geändert", "Fase 1x45° hinzugefügt",
                      "Passung H7 ergänzt", "Neu gezeichnet"],
               "en": ["ADDED HOLE Ø8", "DIM 45 WAS 44", "MATERIAL CHANGED", "ADDED CHAMFER", "REDRAWN"],
               "zh": ["增加孔 Ø8", "尺寸 45 原为 44", "材料更改", "增加倒角"],
               "ja": ["穴 Ø8 追加", "寸法 45 変更", "材質変更", "面取り追加"]}
    pool = reasons.get(c.lang, reasons["en"])
    out = []
    for k, e in enumerate(earlier[-3:]):
        d = c.date.replace(c.date_year, str(int(c.date_year) - (len(earlier[-3:]) - k)))
        out.append((e, rng.choice(pool), d, c.person()))
    out.append((cur, rng.choice(pool), c.date, c.person()))
    return out
