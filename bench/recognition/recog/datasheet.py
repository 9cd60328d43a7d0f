"""A page that is not a drawing: a component data sheet with paragraphs and a
ruled table of characteristics. Nothing on it is a title block or a BOM."""
from .sheet import Rect, Sheet, Table, Text, fit

EN = {
    "title": "KV78xx Series Positive Voltage Regulators",
    "paragraphs": [
        "The KV78xx series are three-terminal positive regulators with internal current limiting and",
        "thermal shutdown. The device title and part number are printed on the package top side.",
        "Material of the case: flame-retardant epoxy, rated UL94 V-0. Quantity per reel: see ordering.",
        "Revision history is kept by the manufacturer; weight and dimensions are given on page 12.",
    ],
    "header": ["Parameter", "Symbol", "Min", "Typ", "Max", "Unit"],
    "rows": [["Output voltage", "VO", "4.8", "5.0", "5.2", "V"], ["Line regulation", "ΔVO", "", "3", "50", "mV"],
             ["Quiescent current", "IQ", "", "4.2", "8", "mA"], ["Ripple rejection", "RR", "62", "73", "", "dB"]],
}
CN = {
    "title": "KV78xx 系列三端正电压稳压器",
    "paragraphs": [
        "本系列稳压器内置限流与过热保护，适用于各类电子设备的稳压电源。",
        "器件名称及型号印于封装顶面；外壳材料为阻燃环氧树脂，符合 UL94 V-0。",
        "包装数量：每卷 2500 只。版本变更记录见第 12 页，重量与外形尺寸见封装图。",
    ],
    "header": ["参数", "符号", "最小值", "典型值", "最大值", "单位"],
    "rows": [["输出电压", "VO", "4.8", "5.0", "5.2", "V"], ["电压调整率", "ΔVO", "", "3", "50", "mV"],
             ["静态电流", "IQ", "", "4.2", "8", "mA"], ["纹波抑制比", "RR", "62", "73", "", "dB"]],
}
WIDTHS = [60, 24, 20, 20, 20, 20]


def build(rng, lang, fields):
    d = CN if lang == "cn" else EN
    sheet = Sheet(210.0, 297.0)
    sheet.texts.append(Text(20, 270, 6.0, d["title"]))
    y = 255.0
    for p in d["paragraphs"]:
        sheet.texts.append(Text(20, y, fit(p, 3.2, 170), p))
        y -= 6.0
    table = Table("characteristics")
    y -= 10
    xs = [20.0]
    for w in WIDTHS:
        xs.append(xs[-1] + w)
    for r, row in enumerate([d["header"]] + d["rows"]):
        for c, cell in enumerate(row):
            table.cells.append(Rect(xs[c], y - 8, xs[c + 1], y))
            if cell:
                table.texts.append(Text(xs[c] + 1.5, y - 4, fit(cell, 3.0, WIDTHS[c] - 3), cell))
        y -= 8
    sheet.tables.append(table)
    sheet.texts.append(Text(105, 15, 3.0, f"Page {rng.randrange(2, 20)}", align="center"))
    sheet.fields = {f: "" for f in fields}
    return sheet
