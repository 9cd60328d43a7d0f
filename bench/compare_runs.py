# Runs two commands (given as A... -- B...) RUNS times each, taking turns so
# that a change in the machine's load hits both alike, each time after a fresh
# output folder. Prints "wall_a cpu_a wall_b cpu_b", medians in seconds; CPU is
# the child's user + system time from wait4 (microseconds, where /usr/bin/time
# rounds to 10 ms), the fairer figure on a busy machine.
#   python3 compare_runs.py RUNS OUT_DIR A... -- B...
import os, shutil, statistics, subprocess, sys, time

runs, out, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
split = args.index("--")
commands = [args[:split], args[split + 1:]]
walls, cpus = [[], []], [[], []]
for _ in range(runs):
    for i, cmd in enumerate(commands):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        start = time.perf_counter()
        child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        walls[i].append(time.perf_counter() - start)
        cpus[i].append(usage.ru_utime + usage.ru_stime)
        if status != 0:
            sys.exit(f"compare_runs: {' '.join(cmd)} failed")
print(" ".join(f"{statistics.median(walls[i]):.4f} {statistics.median(cpus[i]):.4f}" for i in range(2)))
