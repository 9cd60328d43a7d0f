#!/usr/bin/python3
"""Reads an exported file with an independent reader and prints what it holds as JSON.

Usage: read_back.py xlsx|xlsx_raw|csv|sqlite FILE
Run with Debian's /usr/bin/python3 (openpyxl lives there).
"""
import csv
import json
import sqlite3
import sys


def read_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    sheets = []
    for ws in wb.worksheets:
        rows = [[cell.value for cell in row] for row in ws.iter_rows()]
        number_formats = {}
        for row in ws.iter_rows():
            for cell in row:
                if isinstance(cell.value, (int, float)):
                    number_formats[cell.coordinate] = cell.number_format
        sheets.append({
            "name": ws.title,
            "freeze": ws.freeze_panes,
            "rows": rows,
            "number_formats": number_formats,
            "fills": {c.coordinate: c.fill.fgColor.rgb for row in ws.iter_rows() for c in row
                      if c.fill is not None and c.fill.fill_type == "solid"},
            "merged": [str(r) for r in ws.merged_cells.ranges],
            "formulas": sum(1 for row in ws.iter_rows() for c in row if c.data_type == "f"),
            "header_bold": all(c.font.b for c in ws[1] if c.value is not None) if ws.max_row >= 1 else None,
        })
    return {"sheets": sheets}


def read_xlsx_raw(path):
    """The numbers as stored in each worksheet's XML (cell reference -> text of
    <v>) and the column widths as written, read with zipfile and ElementTree."""
    import zipfile
    import xml.etree.ElementTree as ET
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    out = {}
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if n.startswith("xl/worksheets/") and n.endswith(".xml")):
            root = ET.fromstring(z.read(name))
            numbers = {}
            for c in root.iter("{%s}c" % ns["m"]):
                v = c.find("m:v", ns)
                if v is not None and c.get("t") in (None, "n"):
                    numbers[c.get("r")] = v.text
            widths = [col.get("width") for col in root.iter("{%s}col" % ns["m"])]
            out[name] = {"numbers": numbers, "widths": widths}
    return out


def read_csv(path):
    with open(path, "rb") as f:
        raw = f.read()
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    return {"bom": raw.startswith(b"\xef\xbb\xbf"), "crlf": b"\r\n" in raw, "rows": rows}


def read_sqlite(path):
    con = sqlite3.connect(path)
    con.row_factory = sqlite3.Row
    out = {}
    for table in ("records", "bom"):
        out[table] = [dict(r) for r in con.execute(f"SELECT * FROM {table} ORDER BY id")]
        out[table + "_columns"] = [[r["name"], r["type"]] for r in con.execute(f"PRAGMA table_info({table})")]
    out["foreign_keys"] = [dict(r) for r in con.execute("PRAGMA foreign_key_list(bom)")]
    con.execute("PRAGMA foreign_keys=ON")
    out["fk_violations"] = len(con.execute("PRAGMA foreign_key_check").fetchall())
    out["integrity"] = con.execute("PRAGMA integrity_check").fetchone()[0]
    con.close()
    return out


def make_template(path):
    """A user's ledger workbook: a merged title, the header on row 3 with one
    column the engine does not know, a pre-formatted first data row, a formula
    and a second sheet, some of whose texts live in the shared-string table."""
    import openpyxl
    from openpyxl.styles import PatternFill
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "台账"
    ws["A1"] = "图纸台账"
    ws.merge_cells("A1:F1")
    for col, text in enumerate(["序号", "图号", " 零件名称 ", "材料", "备注", "解析状态"], start=1):
        ws.cell(row=3, column=col, value=text)
    fill = PatternFill(fill_type="solid", fgColor="FFFFF2CC")
    for col in range(1, 7):
        ws.cell(row=4, column=col).fill = fill
    ws["E4"] = "人工填写"
    ws["H1"] = "=1+2"
    notes = wb.create_sheet("说明")
    notes["A1"] = "由导出程序填写"
    wb.save(path)
    return {"ok": True}


def make_numeric_template(path):
    """A ledger whose header asks for the confidence, a numeric column."""
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws["A1"] = "图号"
    ws["B1"] = "置信度"
    wb.save(path)
    return {"ok": True}


def make_plain(path):
    """A workbook with text but nothing that looks like a result header."""
    import openpyxl
    wb = openpyxl.Workbook()
    wb.active["A1"] = "只有说明文字"
    wb.active["B2"] = "图号：见下表"
    wb.save(path)
    return {"ok": True}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    reader = {"xlsx": read_xlsx, "xlsx_raw": read_xlsx_raw, "csv": read_csv, "sqlite": read_sqlite,
              "make_template": make_template, "make_numeric_template": make_numeric_template,
              "make_plain": make_plain}[kind]
    json.dump(reader(path), sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main()
