"""Tables for people: per family, per format, per feature tag, per field; the worst drawings."""


def _sum(scores):
    t = {"n": len(scores), "sheets": 0, "fr": 0, "ft": 0, "vr": 0, "vt": 0, "re": 0, "rf": 0, "rm": 0, "cr": 0, "ct": 0,
         "sec": 0.0, "failed": 0}
    for d in scores:
        t["sheets"] += len(d.answer["sheets"])
        t["fr"] += d.fields_right
        t["ft"] += d.fields_total
        t["vr"] += d.values_right
        t["vt"] += d.values_total
        t["re"] += d.rows_expected
        t["rf"] += d.rows_found
        t["rm"] += d.rows_matched
        t["cr"] += d.cells_right
        t["ct"] += d.cells_total
        t["sec"] += d.seconds
        t["failed"] += d.failed
    return t


def figures(scores):
    t = _sum(scores)
    p = t["rm"] / t["rf"] if t["rf"] else (1.0 if not t["re"] else 0.0)
    r = t["rm"] / t["re"] if t["re"] else (1.0 if not t["rf"] else 0.0)
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    return {
        "drawings": t["n"], "sheets": t["sheets"],
        "fields_exact": t["fr"] / t["ft"] if t["ft"] else None, "fields": f"{t['fr']}/{t['ft']}",
        "values_exact": t["vr"] / t["vt"] if t["vt"] else None, "values": f"{t['vr']}/{t['vt']}",
        "bom_precision": p, "bom_recall": r, "bom_f1": f1, "rows": f"{t['rm']}/{t['re']} (+{t['rf'] - t['rm']})",
        "cells": t["cr"] / t["ct"] if t["ct"] else None,
        "sec_per_drawing": t["sec"] / t["n"] if t["n"] else 0.0, "failed": t["failed"],
    }


HEAD = f"{'':<22} {'dwg':>4} {'fields %':>9} {'right/all':>10} {'values %':>8} {'BOM P':>6} {'R':>6} {'F1':>6} " \
       f"{'rows ok/exp (+extra)':>20} {'cells %':>7} {'s/dwg':>6} {'fail':>4}"


def line(name, f):
    pct = "-" if f["fields_exact"] is None else f"{100 * f['fields_exact']:.1f}"
    vpct = "-" if f["values_exact"] is None else f"{100 * f['values_exact']:.1f}"
    cells = "-" if f["cells"] is None else f"{100 * f['cells']:.1f}"
    return (f"{name:<22} {f['drawings']:>4} {pct:>9} {f['fields']:>10} {vpct:>8} {f['bom_precision']:>6.3f} "
            f"{f['bom_recall']:>6.3f} {f['bom_f1']:>6.3f} {f['rows']:>20} {cells:>7} {f['sec_per_drawing']:>6.2f} "
            f"{f['failed']:>4}")


def table(title, groups):
    out = [f"\n{title}", HEAD]
    for name, scores in groups:
        if scores:
            out.append(line(name, figures(scores)))
    return "\n".join(out)


def per_field(scores):
    agg = {}
    for d in scores:
        for f, (r, t) in d.per_field.items():
            a = agg.setdefault(f, [0, 0])
            a[0] += r
            a[1] += t
    out = ["\nTitle-block fields", f"{'':<22} {'exact %':>8} {'right/all':>10}"]
    order = ["图号", "零件名称", "材料", "数量", "版本", "重量"]
    for f, (r, t) in sorted(agg.items(), key=lambda kv: order.index(kv[0]) if kv[0] in order else 99):
        out.append(f"{f:<22} {100 * r / t:>8.1f} {f'{r}/{t}':>10}")
    return "\n".join(out)


def worst(scores, n, rows_shown=4):
    out = [f"\nWorst {n} drawings (wrong fields + missed rows + extra rows)"]
    for d in sorted(scores, key=lambda d: -d.errors)[:n]:
        if d.errors == 0:
            break
        a = d.answer
        out.append(f"\n{a['path']}  [{a['family']}] {' '.join(a['tags'])}")
        out.append(f"  fields {d.fields_right}/{d.fields_total}, rows {d.rows_matched}/{d.rows_expected} "
                   f"(+{d.rows_found - d.rows_matched} extra)")
        for note in d.notes:
            out.append(f"  ! {note}")
        for sheet, f, expected, got in d.wrong_fields:
            out.append(f"  sheet {sheet} {f}: expected {expected!r} got {got!r}")
        for r in d.missed_rows[:rows_shown]:
            out.append(f"  missed row: {_row(r)}")
        if len(d.missed_rows) > rows_shown:
            out.append(f"  … {len(d.missed_rows) - rows_shown} more missed")
        for r in d.extra_rows[:rows_shown]:
            out.append(f"  extra row:  {_row(r)}")
        if len(d.extra_rows) > rows_shown:
            out.append(f"  … {len(d.extra_rows) - rows_shown} more extra")
    return "\n".join(out)


def _row(r):
    if "_raw" in r:  # as the engine gave it: its own column names
        return " | ".join(f"{k}={v}" for k, v in r["_raw"].items())
    return " | ".join(f"{k}={r.get(k, '')}" for k in ("seq", "code", "name", "qty", "material"))
