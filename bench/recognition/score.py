#!/usr/bin/python3
"""Scores an engine build on the recognition corpus (run by hand; no thresholds).

Usage:
  bench/recognition/score.py --engine BUILD/bin/kovela_core CORPUS_DIR [options]
  bench/recognition/score.py --results out.json CORPUS_DIR      (score an earlier engine export)

Runs `kovela_core parse <drawings> -o out.json --format json --bom` once over the
chosen drawings (an empty template folder, so no user template applies) and prints,
per family, per format, per feature tag and overall: title-block fields exact (%),
BOM rows precision / recall / F1, BOM cell accuracy of matched rows, and seconds per
drawing (the engine's own per-file time). What "exact" and "matches" mean is written
at the top of recog/normalize.py and recog/scoring.py. Then, per family and format, whether
confidence tells the truth: the share of wrong records flagged and of right records
flagged (definitions at the top of recog/truth.py).

Options:
  --family NAME ...   only these families (e.g. scan-200 dxf-colon)
  --tag TAG ...       only drawings carrying all these tags (e.g. enc-gbk-nocp)
  --worst N           list the N worst drawings with expected vs got
  --keep FILE         keep the engine's JSON export there
  --json FILE         write the figures as JSON (for before/after comparisons)
  --concurrency N     files parsed in parallel by the engine (default 2)
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from recog import answers, engine_run, report, truth  # noqa: E402
from recog.scoring import records_by_file, score_drawing  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus")
    src = ap.add_mutually_exclusive_group(required=True)
    src.add_argument("--engine")
    src.add_argument("--results")
    ap.add_argument("--family", nargs="*")
    ap.add_argument("--tag", nargs="*")
    ap.add_argument("--worst", type=int, default=0)
    ap.add_argument("--keep")
    ap.add_argument("--json")
    ap.add_argument("--concurrency", type=int, default=2)
    a = ap.parse_args()

    chosen = answers.load_all(a.corpus)
    if a.family:
        chosen = [x for x in chosen if x["family"] in a.family]
    if a.tag:
        chosen = [x for x in chosen if all(t in x["tags"] for t in a.tag)]
    if not chosen:
        sys.exit("no drawings chosen")
    paths = [os.path.realpath(x["path"]) for x in chosen]
    wall = None
    if a.engine:
        records, wall = engine_run.parse(a.engine, paths, a.concurrency, a.keep)
    else:
        records = engine_run.load(a.results)
    by_file = records_by_file(records)
    scores = [score_drawing(x, by_file.get(p, [])) for x, p in zip(chosen, paths)]
    flags = {x["path"]: truth.classify(x, by_file.get(p, [])) for x, p in zip(chosen, paths)}

    def flag_items(group):
        return [item for s in group for item in flags[s.answer["path"]]]

    families = sorted({s.answer["family"] for s in scores})
    formats = sorted({s.answer["writer"]["kind"] for s in scores})
    tags = sorted({t for s in scores for t in s.answer["tags"]} - set(formats))
    print(f"corpus {os.path.realpath(a.corpus)}: {len(scores)} drawings"
          + (f", engine {a.engine}, wall {wall:.1f} s ({wall / len(scores):.2f} s per drawing at concurrency "
             f"{a.concurrency})" if wall is not None else f", results {a.results}"))
    print(report.table("Families", [(f, [s for s in scores if s.answer["family"] == f]) for f in families]))
    print(report.table("Formats", [(f, [s for s in scores if s.answer["writer"]["kind"] == f]) for f in formats]
                       + [("overall", scores)]))
    print(report.table("Feature tags", [(t, [s for s in scores if t in s.answer["tags"]]) for t in tags]))
    print(report.per_field(scores))
    print(truth.table("Confidence, per family", [(f, flag_items([s for s in scores if s.answer["family"] == f]))
                                                 for f in families]))
    print(truth.table("Confidence, per format", [(f, flag_items([s for s in scores if s.answer["writer"]["kind"] == f]))
                                                 for f in formats] + [("overall", flag_items(scores))]))
    if a.worst:
        print(report.worst(scores, a.worst))
    if a.json:
        def fig(group):
            return dict(report.figures(group), **truth.figures(flag_items(group)))
        out = {"overall": fig(scores),
               "families": {f: fig([s for s in scores if s.answer["family"] == f]) for f in families},
               "formats": {f: fig([s for s in scores if s.answer["writer"]["kind"] == f]) for f in formats},
               "tags": {t: fig([s for s in scores if t in s.answer["tags"]]) for t in tags},
               "wall_seconds": wall}
        with open(a.json, "w", encoding="utf-8") as f:
            json.dump(out, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
