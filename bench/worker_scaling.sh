#!/usr/bin/env bash
# Worker-thread scaling of the batch command (not a test; CI never runs this).
#   bench/worker_scaling.sh
#   CPUS=0-7 ENGINES="/tmp/old/kovela_core build/bin/kovela_core" bench/worker_scaling.sh
# 1. FILES small drawings (written once into DRAWINGS, kept for later runs)
#    parsed by `kovela_core parse` at each of WORKERS workers, RUNS times each;
#    per run: drawings/s, user and system seconds, peak resident memory.
#    With several ENGINES, each worker count runs every engine in turn, so a
#    load that comes and goes on a shared machine falls on all of them alike.
# 2. One task of the same drawings through the service (POST /api/drawing/start)
#    at SERVICE_WORKERS workers: drawings/s, peak memory, and the memory at rest
#    REST_SECONDS after the task ended (resident and anonymous).
# CPUS pins every engine to those processors (taskset -c); the machine's load
# average is printed before and after, since other work skews the figures.
# Environment: FILES (10000), WORKERS ("1 2 4 7 14"), RUNS (1), CPUS (unset:
# not pinned), ENGINES (default: BUILD/bin/kovela_core), BUILD (build-bench),
# DRAWINGS (/tmp/kovela-scaling-<FILES>), SERVICE_WORKERS (7, 0 skips it),
# REST_SECONDS (5).
set -euo pipefail
cd "$(dirname "$0")/.."

FILES=${FILES:-10000}
WORKERS=${WORKERS:-"1 2 4 7 14"}
RUNS=${RUNS:-1}
BUILD=${BUILD:-build-bench}
ENGINES=${ENGINES:-"$BUILD/bin/kovela_core"}
DRAWINGS=${DRAWINGS:-/tmp/kovela-scaling-$FILES}
SERVICE_WORKERS=${SERVICE_WORKERS:-7}
REST_SECONDS=${REST_SECONDS:-5}

pin=()
if [[ -n "${CPUS:-}" ]]; then pin=(taskset -c "$CPUS"); fi

source bench/engine_bench_build.sh
engine_bench_build kovela_core bench_server

if [[ ! -f "$DRAWINGS/.complete" ]]; then
  rm -rf "$DRAWINGS"
  "$BUILD/bin/bench_server" drawings "$FILES" "$DRAWINGS"
  touch "$DRAWINGS/.complete"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "drawings: $FILES in $DRAWINGS; pinned: ${CPUS:-no}; processors: $(nproc)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %7s %10s %8s %8s %9s\n' engine workers drawings/s user_s sys_s peak_MiB
for w in $WORKERS; do
  for run in $(seq "$RUNS"); do
    for engine in $ENGINES; do
      times="$work/time"
      # A failed drawing makes the command answer 1; the figures would not be
      # those of a full batch, so that stops the bench.
      if ! /usr/bin/time -o "$times" -f '%e %U %S %M' "${pin[@]}" "$engine" parse "$DRAWINGS" \
           -o "$work/out.csv" --concurrency "$w" >/dev/null 2>"$work/err"; then
        tail -3 "$work/err" >&2
        exit 1
      fi
      read -r wall user sys peak < "$times"
      awk -v e="$engine" -v w="$w" -v n="$FILES" -v t="$wall" -v u="$user" -v s="$sys" -v p="$peak" \
        'BEGIN { printf "%-40s %7d %10.0f %8.2f %8.2f %9.1f\n", e, w, n / t, u, s, p / 1024 }'
    done
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

[[ "$SERVICE_WORKERS" -gt 0 ]] || exit 0
echo
echo "== one task through the service, $SERVICE_WORKERS workers =="
for engine in $ENGINES; do
  python3 - "$engine" "$DRAWINGS" "$SERVICE_WORKERS" "$REST_SECONDS" "$work" "${pin[@]}" <<'EOF'
import http.client, json, os, subprocess, sys, time
engine, folder, workers, rest, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
pin = sys.argv[6:]
files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".dxf"))
port_file = os.path.join(work, "port")
if os.path.exists(port_file):
    os.remove(port_file)
env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "xdg"))
proc = subprocess.Popen(pin + [engine, "--port", "0", "--port-file", port_file], stdin=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, env=env)
while not os.path.exists(port_file) or not open(port_file).read().strip():
    time.sleep(0.05)
time.sleep(0.2)
port = int(open(port_file).read().strip())

def call(method, path, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    c.request(method, path, body=json.dumps(body) if body is not None else None,
              headers={"Content-Type": "application/json"})
    r = c.getresponse()
    return json.loads(r.read() or b"{}")

def status(key):
    # The service may be the exec'd image under the same pid.
    with open(f"/proc/{proc.pid}/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) / 1024
    return 0

def anon():
    with open(f"/proc/{proc.pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Anonymous:"):
                return int(line.split()[1]) / 1024
    return 0

def cpu():
    fields = open(f"/proc/{proc.pid}/stat").read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick

before_rss, before_anon = status("VmRSS:"), anon()
u0, s0 = cpu()
call("POST", "/api/drawing/start", {
    "task_id": "scaling", "task_name": "scaling", "files": files, "output_path": "", "source_type": "auto",
    "parsing_mode": "attribute_block", "enable_bom": True, "title_bar_template": None, "dxf_bom_template": None,
    "pdf_bom_template": None, "ocr_template": None,
    "extra": {"concurrency": workers, "corrupted_policy": "warn", "hash_cache": False}})
while call("GET", "/api/task/progress/scaling").get("status") in ("running", "paused"):
    time.sleep(0.05)
result = call("GET", "/api/task/result/scaling")["result"]
u1, s1 = cpu()
time.sleep(rest)
print(f"{engine}: {result['success_count']}/{result['file_count']} drawings in {result['elapsed_sec']:.2f} s "
      f"({result['file_count'] / max(result['elapsed_sec'], 1e-9):.0f}/s), user {u1 - u0:.2f} s, sys {s1 - s0:.2f} s")
print(f"  before the task: resident {before_rss:.1f} MiB, anonymous {before_anon:.1f} MiB")
print(f"  peak resident {status('VmHWM:'):.1f} MiB; at rest {rest:.0f} s after: resident {status('VmRSS:'):.1f} MiB,"
      f" anonymous {anon():.1f} MiB")
proc.stdin.close()
proc.terminate()
proc.wait()
EOF
done
