"""Scoring engine records against the answers.

Title-block fields: each field the answer lists is right when the engine's value
equals it (normalize.norm); an answer of "" wants the field absent or empty.

BOM rows: the engine's columns are given roles by their printed names
(normalize.role_of). A row found matches a row expected when its key columns
(seq, code, name, qty) are all equal; each expected row is matched at most once.
precision = matched / rows found, recall = matched / rows expected. Rows found
in records that match no expected sheet count as found. Cells: of matched rows,
the share of the other columns (material, weights, remark) that are equal too.

Sheets: an answer sheet is paired with one of its file's records, greedily by
the most equal fields, with a bonus for the same layout (DXF) or page (PDF).
"""
import os
from dataclasses import dataclass, field

from .normalize import norm, role_of

KEY_COLUMNS = ["seq", "code", "name", "qty"]
OTHER_COLUMNS = ["material", "unit_weight", "total_weight", "remark"]


@dataclass
class DrawingScore:
    answer: dict
    fields_right: int = 0
    fields_total: int = 0
    values_right: int = 0     # fields whose answer is not "" (an engine that reads nothing gets none)
    values_total: int = 0
    rows_expected: int = 0
    rows_found: int = 0
    rows_matched: int = 0
    cells_right: int = 0
    cells_total: int = 0
    seconds: float = 0.0
    failed: int = 0
    wrong_fields: list = field(default_factory=list)  # (sheet, field, expected, got)
    missed_rows: list = field(default_factory=list)   # expected rows not found
    extra_rows: list = field(default_factory=list)    # found rows that match none
    per_field: dict = field(default_factory=dict)     # field -> [right, total]
    notes: list = field(default_factory=list)

    @property
    def errors(self):
        return (self.fields_total - self.fields_right) + (self.rows_expected - self.rows_matched) + \
            (self.rows_found - self.rows_matched)


def bom_row_roles(row):
    """An engine BOM row as {role: text}."""
    out = {}
    for name, value in (row.get("extra") or {}).items():
        role = role_of(name)
        if role and role not in out:
            out[role] = value
    if row.get("seq") not in (None, ""):
        out["seq"] = row["seq"]
    out["_raw"] = row.get("extra") or {}
    return out


def _key(row):
    return tuple(norm(row.get(k, "")) for k in KEY_COLUMNS)


def _fields_equal(sheet, rec):
    got = rec.get("fields") or {}
    return sum(1 for f, e in sheet["fields"].items() if norm(got.get(f, "")) == norm(e))


def pair_sheets(answer, records):
    """[(sheet, record or None)], and the records left over."""
    dxf = answer["writer"]["kind"] == "dxf"
    options = []
    for si, s in enumerate(answer["sheets"]):
        for ri, r in enumerate(records):
            same_place = (r.get("layout") == s["layout"]) if dxf else (r.get("page_index") == s["page_index"])
            options.append((_fields_equal(s, r) + (5 if same_place else 0), si, ri))
    options.sort(key=lambda o: (-o[0], o[1], o[2]))
    used_s, used_r, pairs = set(), set(), {}
    for _, si, ri in options:
        if si in used_s or ri in used_r:
            continue
        used_s.add(si)
        used_r.add(ri)
        pairs[si] = records[ri]
    left = [r for ri, r in enumerate(records) if ri not in used_r]
    return [(s, pairs.get(si)) for si, s in enumerate(answer["sheets"])], left


def score_drawing(answer, records):
    d = DrawingScore(answer)
    d.seconds = sum(float(r.get("elapsed_sec") or 0) for r in records)
    d.failed = sum(1 for r in records if r.get("status") == "failed")
    if not records:
        d.notes.append("no record for this file")
    for r in records:
        if r.get("status") == "failed":
            d.notes.append("failed: " + str(r.get("fail_reason", "")))
    pairs, left = pair_sheets(answer, records)
    for k, (sheet, rec) in enumerate(pairs):
        got_fields = (rec or {}).get("fields") or {}
        for f, expected in sheet["fields"].items():
            got = got_fields.get(f, "")
            right = norm(got) == norm(expected)
            d.fields_total += 1
            d.fields_right += right
            if norm(expected) != "":
                d.values_total += 1
                d.values_right += right
            pf = d.per_field.setdefault(f, [0, 0])
            pf[0] += right
            pf[1] += 1
            if not right:
                d.wrong_fields.append((k, f, expected, got))
        _score_bom(d, sheet["bom"], [bom_row_roles(r) for r in (rec or {}).get("bom") or []])
    for rec in left:
        _score_bom(d, [], [bom_row_roles(r) for r in rec.get("bom") or []])
    return d


def _score_bom(d, expected, found):
    d.rows_expected += len(expected)
    d.rows_found += len(found)
    free = list(range(len(found)))
    for e in expected:
        ek = _key(e)
        hit = next((i for i in free if _key(found[i]) == ek), None)
        if hit is None:
            d.missed_rows.append(e)
            continue
        free.remove(hit)
        d.rows_matched += 1
        for c in OTHER_COLUMNS:
            d.cells_total += 1
            d.cells_right += norm(found[hit].get(c, "")) == norm(e.get(c, ""))
    d.extra_rows += [found[i] for i in free]


def records_by_file(records):
    out = {}
    for r in records:
        out.setdefault(os.path.realpath(r.get("file", "")), []).append(r)
    return out
