"""Writes the corpus: COUNT drawings cycling through the families, each with its answer."""
import os
import random
import tempfile

from . import answers, datasheet, dxf_out, families, pdf_out, scan, title_block


def generate(out_dir, count, seed, only=None):
    os.makedirs(out_dir, exist_ok=True)
    names = [f for f in families.FAMILIES if not only or f in only]
    written = []
    for i in range(count):
        family = names[i % len(names)]
        # one generator per drawing: adding families or drawings leaves the others unchanged
        rng = random.Random(f"{seed}:{family}:{i // len(names)}")
        writer, params, options = families.plan(rng, family, i // len(names))
        if writer == "notdrawing":
            writer = "pdf"
            sheets = [datasheet.build(rng, options[0].lang, title_block.STANDARD)]
            tags = ["pdf", "not-drawing", "tb-" + options[0].lang]
        else:
            sheets = families.build_sheets(rng, options)
            tags = families.tags(writer, params, options)
        ext = "dxf" if writer == "dxf" else "pdf"
        path = os.path.join(out_dir, family, f"{family}-{i // len(names):03d}.{ext}")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        notes = None
        if writer == "dxf":
            dxf_out.write(path, sheets, dxf_out.DxfStyle(**params), rng)
        elif writer == "pdf":
            pdf_out.write(path, sheets, [params["rotation"]] * len(sheets), params.get("page_rotate", 0),
                          params.get("outlined", False))
        else:
            with tempfile.TemporaryDirectory() as tmp:
                vector = os.path.join(tmp, "vector.pdf")
                pdf_out.write(vector, sheets)
                notes = scan.write(rng, vector, path, params["dpi"], params.get("level", "mild"))
        answers.write(path, family, tags, writer, params, sheets, notes)
        written.append(path)
    return written
