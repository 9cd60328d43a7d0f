#!/usr/bin/python3
"""Drives one engine with a mixed load for a while and reports latencies,
errors and the engine's memory over time.

    bench/soak.py build/bin/kovela_core CORPUS_DIR [--minutes 30] [--pollers 20]

CORPUS_DIR holds drawings (bench/recognition/generate.py makes one: DXF,
vector PDF and scans). The load, all at once: parsing tasks over random
drawings one after another, 20 pollers asking progress and logs every 500 ms
as the client does, previews (DXF entities, PDF pages), region texts,
exports of finished tasks, and a stream of malformed requests. Every minute:
the engine's resident memory; at the end: p50/p99 per kind of call, errors,
and the memory growth after the first five minutes (goal < 5 %), with the p99
of progress polls (goal < 20 ms).

Under load the resident memory swings by a hundred MiB and more with the OCR
pages in flight, so one sample says little about growth. The growth is
therefore measured at quiet points, every 5 minutes and at the end: the load
pauses, the running task finishes, and after a short settling time the
engine's memory is read with nothing in flight. Growth is the last quiet point
against the first (after 5 minutes).
"""
import argparse
import http.client
import json
import os
import random
import shutil
import subprocess
import tempfile
import threading
import time


class Engine:
    def __init__(self, exe):
        self.root = tempfile.mkdtemp(prefix="kovela-soak-")
        port_file = os.path.join(self.root, "port")
        # After each trim the engine appends its heap's figures here (in use,
        # free in the arenas, mapped): at the quiet points they tell data the
        # engine keeps from memory the allocator holds.
        self.heap_report = os.path.join(self.root, "heap.txt")
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.root, "xdg"), KOVELA_ALLOCATOR_REPORT=self.heap_report)
        self.proc = subprocess.Popen([exe, "--port", "0", "--port-file", port_file], stdin=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        while not os.path.exists(port_file):
            time.sleep(0.05)
        time.sleep(0.1)
        self.port = int(open(port_file).read().strip())

    def _sum_mib(self, proc_file, key):
        # The engine may restart itself once (one OCR thread per call): follow the
        # process that owns the port file's pid tree by reading the child too.
        total = 0
        for pid in [self.proc.pid] + children(self.proc.pid):
            try:
                with open(f"/proc/{pid}/{proc_file}") as f:
                    for line in f:
                        if line.startswith(key):
                            total += int(line.split()[1])
            except OSError:
                pass
        return total / 1024

    def rss_mib(self):
        return self._sum_mib("status", "VmRSS:")

    def anon_mib(self):
        """The part of the resident memory that is the engine's own (heap,
        stacks), without the shared libraries' pages it has touched."""
        return self._sum_mib("smaps_rollup", "Anonymous:")

    def heap(self):
        """The heap's last reported figures in MiB: (in use, free, mapped)."""
        try:
            with open(self.heap_report) as f:
                fields = f.read().split("\n")[-2].split()
        except (OSError, IndexError):
            return None
        values = dict(zip(fields[1::2], fields[2::2]))
        return tuple(int(values[k]) / 1048576 for k in ("in_use", "free", "mapped"))

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)
        shutil.rmtree(self.root, ignore_errors=True)


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.times = {}
        self.errors = {}

    def add(self, kind, seconds, ok):
        with self.lock:
            self.times.setdefault(kind, []).append(seconds)
            if not ok:
                self.errors[kind] = self.errors.get(kind, 0) + 1


def call(port, method, path, body, stats, kind, expect_ok=True):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
    start = time.perf_counter()
    try:
        conn.request(method, path, body=data, headers={"Content-Type": "application/json"})
        res = conn.getresponse()
        raw = res.read()
        took = time.perf_counter() - start
        ok = (res.status == 200) if expect_ok else (400 <= res.status < 500)
        stats.add(kind, took, ok)
        try:
            return json.loads(raw)
        except ValueError:
            return None
    except OSError:
        stats.add(kind, time.perf_counter() - start, False)
        return None
    finally:
        conn.close()


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("corpus")
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--pollers", type=int, default=20)
    args = ap.parse_args()

    drawings = [os.path.join(d, f) for d, _, fs in os.walk(args.corpus) for f in fs
                if f.lower().endswith((".dxf", ".pdf"))]
    dxfs = [d for d in drawings if d.endswith(".dxf")]
    pdfs = [d for d in drawings if d.endswith(".pdf")]
    assert dxfs and pdfs, "the corpus needs DXF and PDF drawings"
    engine = Engine(os.path.abspath(args.exe))
    stats = Stats()
    stop = threading.Event()
    quiet = threading.Event()       # set: the load pauses (pollers go on)
    idle = threading.Event()        # set by the task thread while it starts nothing
    live = []          # task ids being polled
    finished = []      # task ids that can be exported
    rng = random.Random(1)
    out_dir = os.path.join(engine.root, "out")
    os.makedirs(out_dir)

    def tasks():
        n = 0
        while not stop.is_set():
            if quiet.is_set():
                idle.set()
                time.sleep(0.2)
                continue
            idle.clear()
            n += 1
            tid = f"{n:016x}"
            files = rng.sample(drawings, min(12, len(drawings)))
            body = {"task_id": tid, "task_name": f"任务{n}", "files": files, "output_path": "",
                    "source_type": "auto", "parsing_mode": "attribute_block", "enable_bom": True,
                    "title_bar_template": None, "dxf_bom_template": None, "pdf_bom_template": None,
                    "ocr_template": None,
                    "extra": {"oda_path": "", "oda_version": "ACAD2018", "oda_timeout": 60, "oda_retries": 1,
                              "concurrency": 2, "corrupted_policy": "warn", "hash_cache": False,
                              "bom_per_file_sheet": False, "ocr_scale": 2.0, "ocr_lang": "chi_sim+eng",
                              "ocr_denoise": True, "ocr_keep_temp": False, "after_task": {}}}
            call(engine.port, "POST", "/api/drawing/start", body, stats, "task start")
            live.append(tid)
            while not stop.is_set():
                p = call(engine.port, "GET", f"/api/task/progress/{tid}", None, stats, "task progress")
                if p and p.get("status") not in ("running", "paused"):
                    break
                time.sleep(0.5)
            call(engine.port, "GET", f"/api/results/{tid}", None, stats, "results")
            finished.append(tid)
            del finished[:-20]

    def poller(i):
        seen = {}
        while not stop.is_set():
            for tid in list(live[-3:]):
                call(engine.port, "GET", f"/api/task/progress/{tid}", None, stats, "poll progress")
                r = call(engine.port, "GET", f"/api/task/log/{tid}?since={seen.get(tid, 0)}", None, stats, "poll log")
                if r:
                    seen[tid] = seen.get(tid, 0) + len(r.get("logs", []))
            time.sleep(0.5)

    def previews():
        r = random.Random(2)
        while not stop.is_set():
            if quiet.is_set():
                time.sleep(0.2)
                continue
            call(engine.port, "POST", "/api/drawing/entities", {"file_path": r.choice(dxfs), "layout": ""}, stats,
                 "dxf preview")
            pdf = r.choice(pdfs)
            call(engine.port, "POST", "/api/preview/pdf_page", {"file_path": pdf, "page": 0, "scale": 1.0}, stats,
                 "pdf page")
            call(engine.port, "POST", "/api/drawing/region_texts",
                 {"file_path": r.choice(dxfs), "region": [0, 0, 200, 100], "field_map": {"图号": "图号"}}, stats,
                 "region texts")
            time.sleep(0.2)

    def exports():
        n = 0
        while not stop.is_set():
            if finished and not quiet.is_set():
                n += 1
                fmt = ["excel", "csv", "json", "sqlite"][n % 4]
                ext = {"excel": "xlsx", "csv": "csv", "json": "json", "sqlite": "db"}[fmt]
                call(engine.port, "POST", "/api/export",
                     {"task_id": finished[-1], "format": fmt, "path": os.path.join(out_dir, f"e{n % 10}.{ext}"),
                      "options": {"bom_per_file_sheet": False}}, stats, "export")
            time.sleep(1)

    def hostile():
        r = random.Random(3)
        bad = [("POST", "/api/drawing/start", b"{"), ("POST", "/api/export", b'{"task_id": 5}'),
               ("GET", "/api/task/progress/../../x", None), ("POST", "/api/templates/save", b"[]"),
               ("GET", "/api/nothing", None)]
        while not stop.is_set():
            if quiet.is_set():
                time.sleep(0.2)
                continue
            m, p, b = r.choice(bad)
            if r.random() < 0.3:
                b = bytes(r.randrange(256) for _ in range(r.randrange(1, 400)))
                m, p = "POST", "/api/drawing/start"
            call(engine.port, m, p, b, stats, "malformed", expect_ok=False)
            time.sleep(0.05)

    threads = [threading.Thread(target=tasks), threading.Thread(target=previews),
               threading.Thread(target=exports), threading.Thread(target=hostile)]
    threads += [threading.Thread(target=poller, args=(i,)) for i in range(args.pollers)]
    for t in threads:
        t.start()
    def quiet_rss(label):
        quiet.set()
        idle.wait(timeout=600)
        time.sleep(15)
        rss = engine.rss_mib()
        heap = engine.heap()
        heap_text = f"  anonymous {engine.anon_mib():.1f} MiB"
        heap_text += f", heap in use {heap[0]:.1f}, free {heap[1]:.1f}, mapped {heap[2]:.1f} MiB" if heap else ""
        print(f"{(time.monotonic() - start) / 60:5.1f} min  engine RSS {rss:7.1f} MiB  (quiet: {label}){heap_text}",
              flush=True)
        idle.clear()
        quiet.clear()
        return rss

    memory = []
    quiet_points = []
    start = time.monotonic()
    try:
        while time.monotonic() - start < args.minutes * 60:
            time.sleep(min(60, args.minutes * 60 - (time.monotonic() - start)))
            memory.append((time.monotonic() - start, engine.rss_mib()))
            print(f"{memory[-1][0] / 60:5.1f} min  engine RSS {memory[-1][1]:7.1f} MiB", flush=True)
            # A quiet point every five minutes: the line they draw is the growth.
            if memory[-1][0] >= 300 * (len(quiet_points) + 1):
                quiet_points.append((memory[-1][0], quiet_rss(f"after {5 * (len(quiet_points) + 1)} minutes")))
        quiet_points.append((time.monotonic() - start, quiet_rss("at the end")))
    finally:
        stop.set()
        for t in threads:
            t.join()
        engine.close()

    print(f"\n{'call':16} {'count':>7} {'p50 ms':>8} {'p99 ms':>8} {'errors':>7}")
    for kind, values in sorted(stats.times.items()):
        print(f"{kind:16} {len(values):7} {pct(values, 0.5) * 1000:8.1f} {pct(values, 0.99) * 1000:8.1f} "
              f"{stats.errors.get(kind, 0):7}")
    if len(quiet_points) >= 2:
        first, last = quiet_points[0][1], quiet_points[-1][1]
        growth = (last - first) / first * 100
        print("\nengine RSS at the quiet points: " + ", ".join(f"{t / 60:.0f} min {m:.0f} MiB" for t, m in quiet_points))
        print(f"memory growth after the first 5 minutes, quiet to quiet: {growth:+.1f} % "
              f"({first:.0f} -> {last:.0f} MiB)")
    loaded = [m for t, m in memory if t >= 300]
    if loaded:
        print(f"under load after 5 minutes: {min(loaded):.0f} to {max(loaded):.0f} MiB")
    print(f"p99 progress poll under load: {pct(stats.times.get('poll progress', []), 0.99) * 1000:.1f} ms")


if __name__ == "__main__":
    main()
