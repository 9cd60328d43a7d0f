#!/usr/bin/python3
"""Writes the recognition corpus: drawings from independent writers, each with a known answer.

Usage: bench/recognition/generate.py OUT_DIR [--count 189] [--seed 11] [--family NAME ...]

Needs Debian's python3 with python3-ezdxf, python3-cairo, python3-pil, python3-numpy
and poppler-utils (pdftoppm); see README.md. Same seed, same corpus.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from recog import families  # noqa: E402
from recog.generate import generate  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out_dir")
    ap.add_argument("--count", type=int, default=189)
    ap.add_argument("--seed", default="11")
    ap.add_argument("--family", nargs="*", choices=families.FAMILIES, help="only these families")
    a = ap.parse_args()
    paths = generate(a.out_dir, a.count, a.seed, a.family)
    print(f"{len(paths)} drawings in {a.out_dir}")


if __name__ == "__main__":
    main()
