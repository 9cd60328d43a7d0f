"""The answer file written beside every drawing: <drawing>.answer.json.

{"file": "0007-dxf-colon.dxf", "family": "dxf-colon", "tags": [...], "writer": {...},
 "sheets": [{"layout": "Model", "page_index": 0,
             "fields": {"图号": "...", ...},          # "" = the cell must read as empty
             "bom": [{"seq": "1", "code": ..., "name": ..., "qty": ..., "material": ...,
                      "unit_weight": ..., "total_weight": ..., "remark": ...}]}]}
"""
import json
import os

SUFFIX = ".answer.json"


def write(path, family, tags, writer, params, sheets, notes=None):
    doc = {
        "file": os.path.basename(path),
        "family": family,
        "tags": tags,
        "writer": dict(params, kind=writer),
        "sheets": [{"layout": s.layout, "page_index": k if writer != "dxf" else 0, "fields": s.fields, "bom": s.bom}
                   for k, s in enumerate(sheets)],
    }
    if notes:
        doc["scan"] = notes
    with open(path + SUFFIX, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)


def load_all(folder):
    out = []
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(SUFFIX):
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    a = json.load(f)
                a["path"] = os.path.join(root, name[: -len(SUFFIX)])
                out.append(a)
    out.sort(key=lambda a: a["path"])
    return out
