#!/usr/bin/python3
"""Hostile inputs against a real engine (not a test; CI never runs this).

    bench/hostile_bench.py [--exe build/bin/kovela_core] [--cap 60] [case...]

Every case starts a fresh engine, sends its input the way a local process
could, and reports: how long until the engine answered the input (or "crash"
when the process died, "cap" when it had not answered within --cap seconds),
the engine's peak resident memory (VmHWM), and the 99th percentile of
GET /api/health latency polled every 50 ms during the case (a poll that failed
or took over 2 s counts as 2000 ms).
"""
import argparse
import gzip
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "robustness"))
import hostile_inputs  # noqa: E402


class Engine:
    def __init__(self, exe):
        self.root = tempfile.mkdtemp(prefix="kovela-hostile-")
        port_file = os.path.join(self.root, "port")
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.root, "xdg"))
        self.proc = subprocess.Popen([exe, "--port", "0", "--port-file", port_file], stdin=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            time.sleep(0.05)
        self.port = int(open(port_file).read().strip())
        self.data = os.path.join(self.root, "xdg")

    def alive(self):
        return self.proc.poll() is None

    def peak_mib(self):
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) / 1024
        except OSError:
            pass
        return float("nan")

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def request(port, method, path, body=None, headers=None, timeout=120):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    h = {"Host": f"127.0.0.1:{port}"}
    if body is not None:
        h["Content-Type"] = "application/json"
    h.update(headers or {})
    c.request(method, path, body=body, headers=h)
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, data


class HealthProbe(threading.Thread):
    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.samples = []
        self.stop = False

    def run(self):
        while not self.stop:
            t = time.monotonic()
            try:
                status, _ = request(self.port, "GET", "/api/health", timeout=2)
                ms = (time.monotonic() - t) * 1000 if status == 200 else 2000
            except OSError:
                ms = 2000
            self.samples.append(min(ms, 2000))
            time.sleep(0.05)

    def p99(self):
        s = sorted(self.samples)
        return s[min(len(s) - 1, int(len(s) * 0.99))] if s else float("nan")


def post_json(port, path, body):
    return request(port, "POST", path, body.encode() if isinstance(body, str) else body)


def case_deep_json(eng, cap):
    body = '{"a": ' + "[" * 60000 + "]" * 60000 + ', "b": 0}'
    return post_json(eng.port, "/api/templates/save", body)


def case_shared_deep_template(eng, cap):
    shared = os.path.join(eng.root, "shared")
    os.makedirs(os.path.join(shared, "title_bar"))
    with open(os.path.join(shared, "title_bar", "deep.json"), "w") as f:
        f.write('{"name": "deep", "type": "title_bar", "config": {"a": ' + "[" * 100000 + "]" * 100000 + ', "b": 0}}')
    post_json(eng.port, "/api/share/config", json.dumps({"dir": shared}))
    return request(eng.port, "GET", "/api/templates/list?type=title_bar")


def case_many_keys(eng, cap):
    body = "{" + ",".join(f'"k{i}":0' for i in range(400000)) + "}"
    return post_json(eng.port, "/api/hotfolder/stop", body)


def preview(eng, dxf):
    return post_json(eng.port, "/api/drawing/entities", json.dumps({"file_path": dxf, "layout": ""}))


def case_dimension_blocks(eng, cap):
    path = os.path.join(eng.root, "dims.dxf")
    hostile_inputs.write(path, hostile_inputs.dimension_chain(20, 4))
    return preview(eng, path)


def case_insert_arrays(eng, cap):
    path = os.path.join(eng.root, "arrays.dxf")
    hostile_inputs.write(path, hostile_inputs.frame_arrays(20, 100, 100))
    return preview(eng, path)


def case_insert_arrays_task(eng, cap):
    path = os.path.join(eng.root, "arrays.dxf")
    hostile_inputs.write(path, hostile_inputs.frame_arrays(20, 100, 100))
    task = {"task_id": "00000000000000a1", "task_name": "任务1", "files": [path],
            "output_path": os.path.join(eng.root, "out.xlsx"), "source_type": "auto",
            "parsing_mode": "attribute_block", "enable_bom": False, "title_bar_template": None,
            "dxf_bom_template": None, "pdf_bom_template": None, "ocr_template": None,
            "extra": {"concurrency": 1, "hash_cache": False}}
    status, data = post_json(eng.port, "/api/drawing/start", json.dumps(task))
    if status != 200:
        return status, data
    end = time.monotonic() + cap
    while time.monotonic() < end and eng.alive():
        s, d = request(eng.port, "GET", "/api/task/progress/00000000000000a1", timeout=10)
        if s == 200 and json.loads(d).get("status") not in ("running", "paused"):
            return s, d
        time.sleep(0.2)
    raise TimeoutError


def hold_connections(eng, n):
    socks = []
    for _ in range(n):
        try:
            s = socket.create_connection(("127.0.0.1", eng.port), timeout=5)
            socks.append(s)
        except OSError:
            break
    return socks


def case_idle_1000(eng, cap):
    socks = hold_connections(eng, 1000)
    time.sleep(15)
    for s in socks:
        s.close()
    return 200, b""


def case_trickle_50(eng, cap):
    socks = hold_connections(eng, 50)
    line = f"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:{eng.port}\r\nX-Slow: ".encode() + b"a" * 100
    for i in range(15):
        for s in socks:
            try:
                s.send(line[i:i + 1])
            except OSError:
                pass
        time.sleep(1)
    for s in socks:
        s.close()
    return 200, b""


def case_chunked_200mb(eng, cap):
    s = socket.create_connection(("127.0.0.1", eng.port), timeout=cap)
    s.sendall(f"POST /api/hotfolder/stop HTTP/1.1\r\nHost: 127.0.0.1:{eng.port}\r\n"
              "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n".encode())
    chunk = b"%x\r\n" % (1 << 20) + b" " * (1 << 20) + b"\r\n"
    try:
        for _ in range(200):
            s.sendall(chunk)
        s.sendall(b"0\r\n\r\n")
    except OSError:
        pass
    data = s.recv(4096)
    s.close()
    return int(data.split()[1]) if data else 0, data


_bomb = []


def gzip_bomb_body():
    # Made before the engine starts: compressing holds this process's
    # interpreter, which would delay the health probe, not the engine.
    if not _bomb:
        _bomb.append(gzip.compress(b"{" + b" " * (500 * 1024 * 1024) + b"}", 9))  # inflates to 500 MB
    return _bomb[0]


def case_gzip_bomb(eng, cap):
    return request(eng.port, "POST", "/api/hotfolder/stop", gzip_bomb_body(), {"Content-Encoding": "gzip"},
                   timeout=cap)


CASES = {
    "deep_json": case_deep_json,
    "shared_deep_template": case_shared_deep_template,
    "many_keys": case_many_keys,
    "dimension_blocks": case_dimension_blocks,
    "insert_arrays_preview": case_insert_arrays,
    "insert_arrays_task": case_insert_arrays_task,
    "idle_1000": case_idle_1000,
    "trickle_50": case_trickle_50,
    "chunked_200mb": case_chunked_200mb,
    "gzip_bomb": case_gzip_bomb,
}


def run(exe, name, cap):
    if name == "gzip_bomb":
        gzip_bomb_body()
    eng = Engine(exe)
    probe = HealthProbe(eng.port)
    probe.start()
    result = {}
    t = time.monotonic()
    outcome = []

    def attack():
        try:
            status, data = CASES[name](eng, cap)
            outcome.append(f"{status} {data[:80].decode('utf-8', 'replace')}")
        except Exception as e:  # noqa: BLE001 - the outcome is what is reported
            outcome.append(f"{type(e).__name__}")

    th = threading.Thread(target=attack, daemon=True)
    th.start()
    th.join(cap)
    elapsed = time.monotonic() - t
    time.sleep(1)
    probe.stop = True
    probe.join(3)
    result["time"] = "crash" if not eng.alive() else ("cap" if th.is_alive() else f"{elapsed:.1f} s")
    result["peak"] = f"{eng.peak_mib():.0f} MB"
    result["health_p99"] = f"{probe.p99():.0f} ms"
    result["answer"] = outcome[0] if outcome else "-"
    t = time.monotonic()
    eng.close()
    result["exit"] = f"{time.monotonic() - t:.1f} s"
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", default="build/bin/kovela_core")
    ap.add_argument("--cap", type=float, default=60)
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    for name in a.cases or CASES:
        r = run(a.exe, name, a.cap)
        print(f"{name:24} time {r['time']:>8}  peak {r['peak']:>8}  health p99 {r['health_p99']:>8}  "
              f"exit after stdin closed {r['exit']:>6}  answer: {r['answer']}", flush=True)


if __name__ == "__main__":
    main()
