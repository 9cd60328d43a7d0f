"""Label texts as real title blocks print them, with the spellings that vary."""

CN_LABELS = {
    "图号": ["图号", "图 号", "图样代号", "代号", "零件图号"],
    "零件名称": ["名称", "零件名称", "图样名称", "名 称"],
    "材料": ["材料", "材 料", "材质", "材料牌号"],
    "数量": ["数量", "数 量", "件数"],
    "版本": ["版本", "版次", "版本号"],
    "重量": ["重量", "质量", "质量(kg)", "重 量"],
}
EN_LABELS = {
    "图号": ["DRAWING NO.", "DWG NO.", "Drawing No.", "DRAWING  NO", "PART NO."],
    "零件名称": ["TITLE", "PART NAME", "Title", "DESCRIPTION"],
    "材料": ["MATERIAL", "Material", "MAT."],
    "数量": ["QTY", "QUANTITY", "Qty."],
    "版本": ["REV", "REV.", "REVISION", "Rev"],
    "重量": ["WEIGHT", "MASS", "Weight (kg)", "MASS (kg)"],
}
FULL_WIDTH = str.maketrans({chr(c): chr(c + 0xFEE0) for c in range(0x21, 0x7F)})

# Cells that every title block has besides the six fields: their values are
# names, dates and scales that must never be read as one of the six.
CN_EXTRAS = [("设计", ["张伟", "李明", "王芳", "(签名)"]), ("校对", ["刘洋", "陈静", ""]), ("审核", ["赵强", "孙丽", ""]),
             ("日期", ["2024.03.15", "2025-11-02", "2023/06/30"]), ("比例", ["1:1", "1:2", "2:1", "1:5"]),
             ("工艺", ["周杰", ""]), ("批准", ["吴敏", ""])]
EN_EXTRAS = [("DRAWN", ["J. SMITH", "A. Brown", "K. Lee"]), ("CHECKED", ["M. JONES", "by", ""]),
             ("APPROVED", ["R. WHITE", ""]), ("DATE", ["2024-03-15", "15/03/2024", "DD/MM/YYYY"]),
             ("SCALE", ["1:1", "1:2", "2:1"]), ("SHEET", ["1 OF 1", "1/2"])]
CN_COMPANY = ["华东精密机械有限公司", "宏达重工股份有限公司", "北方传动设备厂"]
EN_COMPANY = ["ACME ENGINEERING LTD", "Northwind Machine Works", "ORBIT DYNAMICS GmbH"]

# Texts a template leaves in a cell until someone fills it: they read as empty.
CN_PLACEHOLDERS = {"图号": ["(图样代号)"], "零件名称": ["(图样名称)"], "材料": ["(材料标记)"], "数量": ["(数量)"],
                   "版本": ["(版次)", "(签名)"], "重量": ["(质量)"]}
EN_PLACEHOLDERS = {"图号": ["${DWG_NO}", "<drawing number>"], "零件名称": ["${TITLE}", "<title>"],
                   "材料": ["<material>", "${MATERIAL}"], "数量": ["${QTY}"], "版本": ["$Revision$", "${REV}"],
                   "重量": ["${WEIGHT}", "<mass>"]}


def placeholder(rng, lang, field):
    return rng.choice((CN_PLACEHOLDERS if lang == "cn" else EN_PLACEHOLDERS)[field])


def label_for(rng, lang, field, plain=False):
    table = CN_LABELS if lang == "cn" else EN_LABELS
    options = table[field]
    label = options[0] if plain else rng.choice(options)
    if not plain and lang == "en" and rng.random() < 0.08:
        label = label.translate(FULL_WIDTH)
    return label


def extras(rng, lang, count):
    pool = list(CN_EXTRAS if lang == "cn" else EN_EXTRAS)
    rng.shuffle(pool)
    return [(label, rng.choice(values)) for label, values in pool[:count]]


def company(rng, lang):
    return rng.choice(CN_COMPANY if lang == "cn" else EN_COMPANY)


def colon(rng, lang):
    return rng.choice(["：", ":"]) if lang == "cn" else rng.choice([":", ": "])
