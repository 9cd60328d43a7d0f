"""Plausible drawing contents: numbers, names, materials, BOM rows (seeded)."""

CN_PARTS = ["轴承座", "主轴", "齿轮箱盖", "法兰盘", "支架", "连接板", "端盖", "传动轴", "减速器箱体", "调整垫片",
            "导向套", "底座", "皮带轮", "压板", "联轴器", "滑块", "定位销座", "油缸支座"]
EN_PARTS = ["BEARING HOUSING", "Main Shaft", "GEARBOX COVER", "Flange Plate", "MOUNTING BRACKET", "Connecting Plate",
            "END CAP", "Drive Shaft", "BASE FRAME", "Guide Bush", "PULLEY", "Clamp Plate", "COUPLING HUB"]
CN_MATERIALS = ["45", "Q235-A", "HT200", "40Cr", "Q345B", "ZG270-500", "20CrMnTi", "QT450-10", "06Cr19Ni10", "H62"]
EN_MATERIALS = ["C45E", "S355JR", "AISI 304", "6061-T6", "EN-GJL-250", "42CrMo4", "S235JR", "PA66 GF30"]
REVISIONS = ["A", "B", "C", "D", "01", "02", "A1", "B2", "V2", "R3"]

CN_BOM_NAMES = ["六角头螺栓 M10×30", "垫圈 10", "深沟球轴承 6205", "平键 8×7×40", "O形圈 Φ50×3.1", "弹簧垫圈 12",
                "内六角螺钉 M6×20", "轴套", "挡圈", "端盖", "调整垫片", "密封圈 Φ35", "圆柱销 Φ6×30", "油杯 M10×1"]
EN_BOM_NAMES = ["HEX BOLT M10×30", "Washer Ø10", "BALL BEARING 6205", "Parallel Key 8×7×40", "O-RING Ø50×3.1",
                "SOCKET SCREW M6×20", "Bush", "RETAINING RING", "End Cover", "SHIM", "SEAL Ø35", "Dowel Pin Ø6×30"]
CN_REMARKS = ["外购", "标准件", "", "", "", "", "配作", "镀锌"]
EN_REMARKS = ["BOUGHT OUT", "STD PART", "", "", "", "", "ZINC PLATED"]
STANDARDS = ["GB/T 5783-2016", "GB/T 97.1", "GB/T 276", "GB/T 1096", "GB/T 3452.1", "GB/T 93", "GB/T 70.1",
             "ISO 4017", "ISO 7089", "DIN 912"]


def drawing_number(rng):
    kind = rng.randrange(5)
    if kind == 0:
        return f"KV-{rng.randrange(1000, 9999)}-{rng.randrange(1, 99):03d}"
    if kind == 1:
        return f"ZJ{rng.randrange(1, 30):02d}.{rng.randrange(1, 20):02d}.{rng.randrange(1, 999):03d}"
    if kind == 2:
        return f"{rng.randrange(2019, 2027)}-A-{rng.randrange(1, 9999):04d}"
    if kind == 3:
        return f"DWG-{rng.randrange(10000, 99999)}"
    return f"HM{rng.randrange(100, 999)}-{rng.randrange(10, 99)}-{rng.choice('ABCDEF')}{rng.randrange(1, 9)}"


def part_name(rng, lang):
    return rng.choice(CN_PARTS if lang == "cn" else EN_PARTS)


def material(rng, lang):
    return rng.choice(CN_MATERIALS if lang == "cn" else EN_MATERIALS)


def quantity(rng):
    return str(rng.choice([1, 1, 1, 2, 2, 4, 6, 8, 12, 20]))


def revision(rng):
    return rng.choice(REVISIONS)


def weight(rng):
    w = rng.choice([0.05, 0.12, 0.45, 1.2, 2.35, 3.8, 12.5, 26.0, 48.7])
    text = f"{w:g}"
    return rng.choice([text, text, text, text + "kg", text + " kg"])


def title_values(rng, lang):
    return {"图号": drawing_number(rng), "零件名称": part_name(rng, lang), "材料": material(rng, lang),
            "数量": quantity(rng), "版本": revision(rng), "重量": weight(rng)}


def bom_rows(rng, lang, count, parent_number):
    """BOM rows as the answer wants them: every cell a text, empty when blank."""
    names = CN_BOM_NAMES if lang == "cn" else EN_BOM_NAMES
    remarks = CN_REMARKS if lang == "cn" else EN_REMARKS
    rows = []
    base = parent_number.split("-")[0] if "-" in parent_number else parent_number[:6]
    for i in range(count):
        name = rng.choice(names)
        standard = any(ch.isdigit() for ch in name) and rng.random() < 0.6
        code = rng.choice(STANDARDS) if standard else f"{base}-{rng.randrange(1, 99):02d}"
        qty = rng.choice([1, 1, 2, 2, 4, 6, 8, 12])
        mat = material(rng, lang)
        unit = rng.choice([0.01, 0.02, 0.05, 0.12, 0.3, 0.85, 1.6, 2.4, 5.2])
        rows.append({
            "seq": str(i + 1),
            "code": code,
            "name": name,
            "qty": str(qty),
            "material": mat,
            "unit_weight": f"{unit:g}",
            "total_weight": f"{round(unit * qty, 3):g}",
            "remark": rng.choice(remarks),
        })
    return rows
