"""Runs `kovela_core parse` over a list of drawings and reads its JSON export."""
import json
import os
import subprocess
import tempfile
import time


def parse(engine, paths, concurrency=2, keep=None, timeout=3600):
    """Returns (records, wall seconds). An empty template folder keeps user templates out."""
    with tempfile.TemporaryDirectory() as tmp:
        out = keep or os.path.join(tmp, "out.json")
        templates = os.path.join(tmp, "templates")
        os.makedirs(templates)
        cmd = [engine, "parse", *paths, "-o", out, "--format", "json", "--bom", "--template-dir", templates,
               "--concurrency", str(concurrency)]
        started = time.monotonic()
        proc = subprocess.run(cmd, capture_output=True, timeout=timeout)
        wall = time.monotonic() - started
        if not os.path.exists(out):
            raise RuntimeError(f"engine wrote no output (exit {proc.returncode}): "
                               f"{proc.stderr.decode('utf-8', 'replace')[-2000:]}")
        with open(out, encoding="utf-8") as f:
            return json.load(f).get("records", []), wall


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f).get("records", [])
