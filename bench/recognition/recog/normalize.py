"""How the scorer compares texts.

Two texts are equal when they are equal after: Unicode NFKC (full-width letters,
digits, colons and spaces become their ASCII forms), every diameter sign
(Φ φ ∅ ⌀ Ø ø, and %%c) written as Φ, runs of blanks made one space, and blanks
at both ends removed. Case counts; "×" and "x" are different.
"""
import re
import unicodedata

DIAMETERS = str.maketrans({c: "Φ" for c in "φ∅⌀Øø"})
BLANKS = re.compile(r"\s+")


def norm(s):
    if s is None:
        return ""
    s = unicodedata.normalize("NFKC", str(s)).replace("%%c", "Φ").replace("%%C", "Φ").translate(DIAMETERS)
    return BLANKS.sub(" ", s).strip()


def header_key(name):
    """A BOM column name reduced for matching against the role names."""
    s = unicodedata.normalize("NFKC", name).upper()
    return re.sub(r"[\s.:_\-()/\\]", "", s)


# Column roles by the names a BOM header prints (Chinese, English, German, French,
# Japanese); the longest name that a column name contains decides ("PARTNO" before "NO",
# "单件质量" → unit weight).
ROLE_NAMES = {
    "seq": ["序号", "件号", "项号", "NO", "ITEM", "ITEMNO", "POS", "REP", "RÉP", "番号"],
    "code": ["代号", "图号", "编号", "物料编码", "零件号", "PARTNO", "PARTNUMBER", "CODE", "DWGNO", "SACHNUMMER",
             "ZEICHNUNGSNR", "REFERENCE", "RÉFÉRENCE", "図番", "品番"],
    "name": ["名称", "名称及规格", "DESCRIPTION", "NAME", "PARTNAME", "BENENNUNG", "DESIGNATION", "DÉSIGNATION", "品名"],
    "qty": ["数量", "件数", "QTY", "QUANTITY", "MENGE", "STÜCK", "QTE", "QTÉ", "QUANTITÉ"],
    "material": ["材料", "材质", "MATERIAL", "WERKSTOFF", "MATIERE", "MATIÈRE", "材質", "MATL"],
    "unit_weight": ["单重", "单件", "UNITWT", "UNITWEIGHT", "UNITMASS", "UNIT"],
    "total_weight": ["总重", "总计", "TOTALWT", "TOTALWEIGHT", "TOTALMASS", "TOTAL"],
    "remark": ["备注", "REMARK", "REMARKS"],
}
_BY_LENGTH = sorted(((header_key(n), role) for role, names in ROLE_NAMES.items() for n in names),
                    key=lambda p: -len(p[0]))


def role_of(column_name):
    key = header_key(column_name)
    for n, role in _BY_LENGTH:
        if n and n in key:
            return role
    return None
