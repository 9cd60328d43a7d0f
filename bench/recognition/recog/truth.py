"""Does a record's confidence tell the truth? Counting flagged records among wrong and right ones.

Each answer sheet is paired with a record as in scoring.pair_sheets. A pair is
  wrong   when at least one title-block field the answer lists is not equal (normalize.norm);
  right   when every listed field is equal (a sheet whose answer lists no field is not counted);
  absent  when the sheet has no record, or its record has status "failed" (both count as flagged:
          the user is told nothing was read).
A sheet whose answer lists only empty fields (an empty template, a page that is no drawing) counts
only when the record shows a value there (then it is wrong); read as empty or not read, it is left out.
A record is flagged when its confidence is below 0.6 (the client's low-confidence mark), or when one
of its own warnings names a field: for a wrong record, one of its wrong fields; for a right record,
one of the fields its answer lists (a warning about a field the sheet has no cell for, such as
"缺少图号" on a sheet without a drawing number, is neither). A warning names a field when it contains the field's name or an alias
(FIELD_WORDS). "strict" is the issue's goal for wrong records: confidence below 0.6 and every wrong
field named by a warning.

Reported per group: wrong records flagged (share), wrong records strictly flagged, right records
flagged (share), and the counts.
"""
from .normalize import norm
from .scoring import pair_sheets

LOW = 0.6
FIELD_WORDS = {
    "图号": ["图号", "图样代号", "drawing number"],
    "零件名称": ["零件名称", "名称", "part name"],
    "材料": ["材料", "material"],
    "数量": ["数量", "quantity"],
    "版本": ["版本", "版次", "revision"],
    "重量": ["重量", "质量", "weight"],
}


def names_field(warning, field):
    w = str(warning).lower()
    return any(word.lower() in w for word in FIELD_WORDS.get(field, [field]))


def classify(answer, records):
    """[(kind, flagged, strict)] per answer sheet; kind is wrong | right | absent | none."""
    out = []
    pairs, _ = pair_sheets(answer, records)
    for sheet, rec in pairs:
        expected = sheet["fields"]
        if not expected:
            out.append(("none", False, False))
            continue
        blank = all(norm(e) == "" for e in expected.values())
        if rec is None or rec.get("status") == "failed":
            out.append(("none", False, False) if blank else ("absent", True, True))
            continue
        got = rec.get("fields") or {}
        wrong = [f for f, e in expected.items() if norm(got.get(f, "")) != norm(e)]
        if blank and not wrong:   # an empty template read as empty: nothing to be sure or unsure of
            out.append(("none", False, False))
            continue
        conf = float(rec.get("confidence") or 0.0)
        warns = [str(w) for w in rec.get("warnings") or []]
        low = conf < LOW
        if wrong:
            named = [f for f in wrong if any(names_field(w, f) for w in warns)]
            out.append(("wrong", low or bool(named), low and len(named) == len(wrong)))
        else:
            named_any = any(names_field(w, f) for w in warns for f in expected)
            out.append(("right", low or named_any, low))
    return out


def figures(items):
    """items: the concatenated classify() results of a group."""
    wrong = [x for x in items if x[0] in ("wrong", "absent")]
    right = [x for x in items if x[0] == "right"]
    share = lambda xs, k: (sum(1 for x in xs if x[k]) / len(xs)) if xs else None  # noqa: E731
    return {"wrong_records": len(wrong), "absent_records": sum(1 for x in wrong if x[0] == "absent"),
            "right_records": len(right),
            "wrong_flagged": share(wrong, 1), "wrong_flagged_strict": share(wrong, 2),
            "right_flagged": share(right, 1)}


def _pct(v):
    return "-" if v is None else f"{100 * v:.0f}"


HEAD = f"{'':<22} {'wrong':>6} {'flagged %':>9} {'strict %':>8} {'right':>6} {'flagged %':>9}"


def table(title, groups):
    out = [f"\n{title} (wrong = a field not equal or no record; flagged = confidence < {LOW} or a warning naming "
           f"the field)", HEAD]
    for name, items in groups:
        if not items:
            continue
        f = figures(items)
        out.append(f"{name:<22} {f['wrong_records']:>6} {_pct(f['wrong_flagged']):>9} {_pct(f['wrong_flagged_strict']):>8} "
                   f"{f['right_records']:>6} {_pct(f['right_flagged']):>9}")
    return "\n".join(out)
