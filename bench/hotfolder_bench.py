#!/usr/bin/python3
"""Drops N drawings into a watched folder and waits until the engine has
parsed, exported and moved every one of them.

    bench/hotfolder_bench.py build/bin/kovela_core [N]

Checks that none is handled twice and none is lost, and reports the time from
the first drop to the last move and the engine's peak memory (VmHWM).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request


def call(port, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=120) as r:
        return json.loads(r.read())


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    exe = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    root = tempfile.mkdtemp(prefix="kovela-hotfolder-bench-")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(root, "xdg"))
    port_file = os.path.join(root, "port")
    engine = subprocess.Popen([exe, "--port", "0", "--port-file", port_file], stdin=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env)
    try:
        while not os.path.exists(port_file):
            time.sleep(0.05)
        port = int(open(port_file).read().strip())
        samples = call(port, "/api/sample_files", {})["files"]
        samples = [s for s in samples if s.lower().endswith(".dxf")] or samples

        watch = os.path.join(root, "watch")
        done = os.path.join(watch, "done")
        failed = os.path.join(watch, "failed")
        os.makedirs(watch)
        reply = call(port, "/api/hotfolder/start", {
            "folder": watch, "recursive": True, "output_dir": os.path.join(root, "out"),
            "success_dir": done, "fail_dir": failed, "export_format": "json",
            "enable_bom": True, "parsing_mode": "attribute_block"})
        assert reply.get("success") is True, reply

        start = time.monotonic()
        for i in range(count):
            src = samples[i % len(samples)]
            sub = os.path.join(watch, f"batch{i // 100}")
            os.makedirs(sub, exist_ok=True)
            shutil.copyfile(src, os.path.join(sub, f"d{i:05d}" + os.path.splitext(src)[1]))
        dropped = time.monotonic() - start

        while True:
            status = call(port, "/api/hotfolder/status")
            handled = status["succeeded"] + status["failed"]
            if handled >= count:
                break
            time.sleep(0.2)
        elapsed = time.monotonic() - start
        time.sleep(2)  # anything handled twice would show up now
        status = call(port, "/api/hotfolder/status")

        moved = sum(len(f) for _, _, f in os.walk(done)) + sum(len(f) for _, _, f in os.walk(failed))
        outputs = os.listdir(os.path.join(root, "out"))
        left = [os.path.join(d, f) for d, _, fs in os.walk(watch) if not d.startswith((done, failed)) for f in fs]
        doubles = [o for o in outputs if " (" in o]
        print(f"drawings dropped        {count} (copy took {dropped:.1f} s)")
        print(f"handled                 {status['succeeded'] + status['failed']} "
              f"(succeeded {status['succeeded']}, failed {status['failed']})")
        print(f"sources moved           {moved}; left in the watched folder {len(left)}")
        print(f"results written         {len(outputs)}; second results of one drawing {len(doubles)}")
        print(f"time to the last move   {elapsed:.1f} s ({elapsed / count * 1000:.1f} ms per drawing, "
              f"includes the 2 s settle time)")
        print(f"engine peak memory      {peak_kib(engine.pid) / 1024:.0f} MiB")
        ok = moved == count and len(outputs) == count and not left and not doubles and \
            status["succeeded"] + status["failed"] == count
        print("OK" if ok else "FAULT")
        return 0 if ok else 1
    finally:
        engine.stdin.close()
        engine.wait(timeout=30)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
