"""A drawing sheet as plain primitives in millimetres, and the title blocks and parts lists laid on it.

A Sheet holds lines and texts (origin bottom left, y up). Every writer (DXF, PDF through
matplotlib, PostScript, an office drawing) draws the same primitives, so one layout serves
every family. Texts carry a role: "label" (printed name of a cell), "value" (what the answer
expects) or "other" (frame marks, notes).
"""
import random
from dataclasses import dataclass, field


@dataclass
class Text:
    x: float
    y: float
    s: str
    h: float = 3.5
    ha: str = "left"      # left | center | right
    va: str = "bottom"    # bottom | middle | top
    role: str = "other"
    mtext: bool = False   # DXF: written as MTEXT (\P line breaks)
    width: float = 0.0    # DXF: width factor (0 = default)


@dataclass
class Attrib:
    """DXF only: a block attribute; `shown` is what the INSERT carries (the ATTDEF default when left alone)."""
    x: float
    y: float
    tag: str
    prompt: str
    default: str
    shown: str
    h: float = 3.5


@dataclass
class Sheet:
    w: float
    h: float
    lines: list = field(default_factory=list)   # (x1, y1, x2, y2, weight mm)
    texts: list = field(default_factory=list)
    attribs: list = field(default_factory=list)
    circles: list = field(default_factory=list)  # (x, y, r)

    def line(self, x1, y1, x2, y2, lw=0.25):
        self.lines.append((x1, y1, x2, y2, lw))

    def rect(self, x, y, w, h, lw=0.25):
        self.line(x, y, x + w, y, lw)
        self.line(x + w, y, x + w, y + h, lw)
        self.line(x + w, y + h, x, y + h, lw)
        self.line(x, y + h, x, y, lw)

    def text(self, *a, **k):
        t = Text(*a, **k)
        self.texts.append(t)
        return t


# ---------------------------------------------------------------- content

CN_NAMES = ["法兰盘", "轴承座", "端盖", "齿轮轴", "支架", "密封圈", "联轴器", "导向套", "连接板", "壳体", "活塞杆",
            "定位销", "调整垫片", "压盖", "传动轴", "底座", "滑块", "蜗轮", "挡圈", "油封座", "手轮", "偏心轮"]
EN_NAMES = ["BRACKET", "FLANGE", "DRIVE SHAFT", "HOUSING", "COVER PLATE", "SPACER", "BEARING CAP", "GUIDE BUSH",
            "MOUNTING PLATE", "PISTON ROD", "LOCATING PIN", "GEAR HUB", "BASE FRAME", "SLIDER", "END CAP"]
DE_NAMES = ["Flansch", "Lagerdeckel", "Antriebswelle", "Gehäuse", "Abdeckplatte", "Distanzhülse", "Führungsbuchse",
            "Halteplatte", "Kolbenstange", "Zahnradnabe"]
FR_NAMES = ["Bride", "Arbre de transmission", "Support", "Carter", "Plaque de fermeture", "Entretoise", "Douille de guidage",
            "Palier", "Tige de piston"]
JA_NAMES = ["フランジ", "軸受箱", "シャフト", "ブラケット", "カバー", "スペーサ", "ガイドブッシュ", "ベースプレート", "ピストンロッド"]
CN_MATERIALS = ["Q235A", "45", "40Cr", "HT200", "QT450-10", "6061-T6", "304", "1Cr18Ni9Ti", "丁腈橡胶", "H62", "ZL102",
                "20CrMnTi", "65Mn", "尼龙66"]
EN_MATERIALS = ["AISI 304", "ASTM A36", "AL 6061-T6", "C45E", "S235JR", "42CrMo4", "EN AW-6082", "BRASS CZ121", "PTFE"]
DE_MATERIALS = ["S235JR", "C45E", "42CrMo4", "EN AW-6082", "X5CrNi18-10", "GJL-250", "CuZn39Pb3"]
FR_MATERIALS = ["S235JR", "C45", "X5CrNi18-10", "EN AW-2017", "EN-GJL-250", "CuZn39Pb3"]
JA_MATERIALS = ["SS400", "S45C", "SUS304", "A5052", "FC250", "SCM440", "C3604"]
STANDARD_PARTS = [("GB/T 5783", "螺栓 M8×25"), ("GB/T 6170", "螺母 M8"), ("GB/T 93", "垫圈 8"), ("GB/T 276", "轴承 6204"),
                  ("GB/T 13871.1", "油封 FB40×62×8"), ("GB/T 119.1", "圆柱销 6×20"), ("GB/T 1096", "平键 8×7×28"),
                  ("GB/T 70.1", "螺钉 M6×16")]
EN_STANDARD = [("ISO 4017", "HEX BOLT M8x25"), ("ISO 4032", "HEX NUT M8"), ("ISO 7089", "WASHER 8"), ("ISO 4762", "SCREW M6x16"),
               ("DIN 625", "BALL BEARING 6204"), ("ISO 2338", "DOWEL PIN 6x20")]


class Content:
    """Random but reproducible values for one drawing."""

    def __init__(self, rng: random.Random, lang="cn", half="tune"):
        self.rng = rng
        self.lang = lang
        self.parity = 0 if half == "tune" else 1   # each half draws from its own half of every list

    def pick(self, items):
        return self.rng.choice(items[self.parity::2] or items)

    def number(self):
        r = self.rng
        k = r.randrange(6)
        if k == 0:
            return f"KV-{r.randrange(1000, 9999)}-{r.randrange(1, 99):02d}"
        if k == 1:
            return f"ZJ{r.randrange(10, 99)}.{r.randrange(100, 999)}.{r.randrange(1, 40):03d}"
        if k == 2:
            return f"{r.choice('ABCDHMPT')}{r.randrange(10, 99)}-{r.randrange(100, 999)}-{r.randrange(1, 9)}"
        if k == 3:
            return f"DP{r.randrange(100, 999)}{r.choice('ABC')}-{r.randrange(1, 30):02d}"
        if k == 4:
            return f"{r.randrange(10, 99)}.{r.randrange(10, 99)}.{r.randrange(1000, 9999)}"
        return f"XS-{r.randrange(2020, 2027)}-{r.randrange(100, 999)}"

    def name(self):
        return self.pick({"cn": CN_NAMES, "en": EN_NAMES, "de": DE_NAMES, "fr": FR_NAMES, "ja": JA_NAMES}[self.lang])

    def material(self):
        return self.pick({"cn": CN_MATERIALS, "en": EN_MATERIALS, "de": DE_MATERIALS, "fr": FR_MATERIALS,
                          "ja": JA_MATERIALS}[self.lang])

    def qty(self):
        return str(self.rng.choice([1, 1, 1, 2, 2, 4, 6, 8, 12]))

    def weight(self):
        v = self.rng.choice([0.05, 0.12, 0.35, 0.8, 1.6, 2.45, 7.4, 12.8, 36.5])
        return f"{v:g}"

    def revision(self):
        return self.rng.choice(["A", "B", "C", "D", "01", "02", "A1", "B2"])

    def person(self):
        if self.lang == "cn":
            return self.rng.choice(["李工", "王明", "张伟", "陈静", "刘洋", "赵磊"])
        return self.rng.choice(["J. Smith", "K. Weber", "M. Dubois", "T. Sato", "A. Novak", "R. Jones"])

    def bom_rows(self, n, prefix):
        rows = []
        for i in range(1, n + 1):
            r = self.rng
            if r.random() < 0.3:
                std, nm = self.pick(STANDARD_PARTS if self.lang == "cn" else EN_STANDARD)
                code, name, mat = std, nm, ""
                uw = ""
            else:
                code = f"{prefix}-{i:02d}"
                name, mat = self.name(), self.material()
                uw = self.weight()
            q = self.qty()
            tw = f"{float(uw) * int(q):g}" if uw else ""
            rows.append({"seq": str(i), "code": code, "name": name, "qty": q, "material": mat,
                         "unit_weight": uw, "total_weight": tw, "remark": ""})
        return rows


# ---------------------------------------------------------------- frame and part view

def frame(sheet: Sheet, left=25.0, margin=5.0, lw=0.5):
    sheet.rect(0, 0, sheet.w, sheet.h, 0.18)
    sheet.rect(left, margin, sheet.w - left - margin, sheet.h - 2 * margin, lw)
    return left, margin, sheet.w - margin, sheet.h - margin   # inner box x0, y0, x1, y1


def part_view(sheet: Sheet, rng, x0, y0, x1, y1):
    """A flange-like view with a few dimension texts, somewhere in the free area."""
    cx = x0 + (x1 - x0) * rng.uniform(0.3, 0.45)
    cy = y0 + (y1 - y0) * rng.uniform(0.55, 0.7)
    r = min(x1 - x0, y1 - y0) * rng.uniform(0.12, 0.18)
    sheet.circles += [(cx, cy, r), (cx, cy, r * 0.45)]
    for k in range(rng.choice([4, 6, 8])):
        import math
        a = 2 * math.pi * k / 6
        sheet.circles.append((cx + 0.75 * r * math.cos(a), cy + 0.75 * r * math.sin(a), r * 0.06))
    sheet.line(cx - r * 1.2, cy, cx + r * 1.2, cy, 0.18)
    sheet.line(cx, cy - r * 1.2, cx, cy + r * 1.2, 0.18)
    sheet.rect(cx + r * 1.6, cy - r, r * 0.6, 2 * r, 0.5)
    sheet.text(cx - r * 0.3, cy + r * 1.25, f"Φ{2 * r:.0f}", 3.5)
    sheet.text(cx + r * 1.6, cy - r - 6, f"{r * 0.6:.1f}", 3.5)
