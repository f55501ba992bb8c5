#!/usr/bin/env python3
"""Runs the benchmark workloads a few times, interleaved between builds, and reports medians.

Called by scripts/bench.sh; prints one table (workload, figure, unit, target) and writes it as JSON.
"""
import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

# (workload, figure, unit, target, how the target reads)
FIGURES = [
    ("rotate-and-add, 1,000 objects", "engine", "us/frame", None),
    ("rotate-and-add, 1,000 objects", "bare loop", "us/frame", None),
    ("rotate-and-add, 1,000 objects", "engine / bare", "ratio", ("<=", 1.2)),
    ("rotate-and-add, 10,000 objects", "engine", "us/frame", None),
    ("rotate-and-add, 10,000 objects", "bare loop", "us/frame", None),
    ("rotate-and-add, 10,000 objects", "engine / bare", "ratio", ("<=", 1.2)),
    ("launch --headless --frames 1 (process)", "wall time", "ms", ("<=", 20.0)),
    ("launch --headless --frames 1 (process)", "peak memory", "MiB", ("<=", 15.0)),
    ("launch, offscreen window", "to first interactive frame", "ms", ("<=", 100.0)),
    ("first launch --headless --frames 1 (process)", "wall time", "ms", None),
    ("first launch --headless --frames 1 (process)", "peak memory", "MiB", None),
    ("first launch, offscreen window", "to first interactive frame", "ms", None),
    ("hardest level in play, headless", "frame rate", "frames/s", ("x2", None)),
    ("hardest level played through, drawn 390x844", "median frame", "ms", None),
    ("hardest level played through, drawn 390x844", "p99 frame", "ms", ("<", 16.7)),
    ("hardest level played through, drawn 390x844", "worst frame", "ms", None),
    ("hardest level played through, drawn 390x844", "allocations", "per frame", ("<=", 0.0)),
    ("hardest level played through, drawn 390x844", "frames allocating", "frames", ("<=", 0.0)),
    ("hardest level played through, headless", "allocations", "per frame", ("<=", 0.0)),
    ("1,000 spheres onto a floor", "engine", "ms/step", None),
    ("1,000 spheres onto a floor", "bare Bullet", "ms/step", None),
    ("1,000 spheres onto a floor", "engine / bare", "ratio", ("<=", 1.1)),
    ("1,000 spheres settled, asleep", "engine", "ms/step", None),
    ("1,000 spheres settled, asleep", "bare Bullet", "ms/step", None),
    ("1,000 spheres settled, asleep", "engine / bare", "ratio", ("<", 1.0)),
]


def gbench(binary, pattern, extra=()):
    out = subprocess.run([binary, "--benchmark_filter=" + pattern, "--benchmark_format=json", *extra],
                         check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        rows[name] = b
    return rows


def pick(rows, prefix):
    """The row whose name starts with `prefix` (benchmark names carry their settings after it)."""
    for name, row in rows.items():
        if name == prefix or name.startswith(prefix + "/"):
            return row
    sys.exit(f"benchmark {prefix} missing from {sorted(rows)}")


def launch(build, content, data_dir, peak=False):
    """Whole process: start, one headless frame, clean exit. Wall time, or with `peak` the peak resident
    memory.

    The peak is GNU time's report, from a launch of its own (GNU time's start would add to the wall
    time): a child started from Python carries the interpreter's own peak into its ru_maxrss (the kernel
    keeps the larger across exec), about 15 MiB."""
    exe = os.path.join(build, "numberball")
    cmd = [exe, "--headless", "--frames", "1", "--content", content, "--data-dir", data_dir]
    gnu_time = "/usr/bin/time"
    if peak and os.access(gnu_time, os.X_OK):
        out = subprocess.run([gnu_time, "-f", "%M"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, check=True).stderr
        return int(out.split()[-1]) / 1024.0
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = (time.perf_counter() - t0) * 1000.0
    if status != 0:
        sys.exit(f"{exe} --headless --frames 1 failed ({status})")
    return usage.ru_maxrss / 1024.0 if peak else wall


def measure_once(build, content, scratch):
    f = {}
    # Three processes: where the heap objects land in memory moves both columns by up to 2x from one
    # process to the next, so each process gives its own ratio and the median of them is taken.
    cores = [gbench(os.path.join(build, "core_bench"), "rotateAndAdd", ["--benchmark_min_time=0.3"])
             for _ in range(3)]
    for n, label in ((1000, "1,000"), (10000, "10,000")):
        es = [pick(c, f"rotateAndAddEngine/{n}")["real_time"] for c in cores]
        bs = [pick(c, f"rotateAndAddBareLoop/{n}")["real_time"] for c in cores]
        w = f"rotate-and-add, {label} objects"
        f[(w, "engine")] = statistics.median(es)
        f[(w, "bare loop")] = statistics.median(bs)
        f[(w, "engine / bare")] = statistics.median(e / b for e, b in zip(es, bs))
    walls, peaks, first_walls, first_peaks = [], [], [], []
    for _ in range(5):
        # The first launch into an empty data folder, then one into what it left, as every launch but
        # the very first finds it.
        data_dir = tempfile.mkdtemp(dir=scratch)
        first_walls.append(launch(build, content, data_dir))
        walls.append(launch(build, content, data_dir))
        data_dir = tempfile.mkdtemp(dir=scratch)
        first_peaks.append(launch(build, content, data_dir, peak=True))
        peaks.append(launch(build, content, data_dir, peak=True))
    f[("launch --headless --frames 1 (process)", "wall time")] = statistics.median(walls)
    f[("launch --headless --frames 1 (process)", "peak memory")] = statistics.median(peaks)
    f[("first launch --headless --frames 1 (process)", "wall time")] = statistics.median(first_walls)
    f[("first launch --headless --frames 1 (process)", "peak memory")] = statistics.median(first_peaks)
    # Two seconds of the hardest level: some forty plays of it, so one busy moment of the machine does
    # not decide the figure (the launch rows run a fixed count).
    game = gbench(os.path.join(build, "game_bench"),
                  "launchToFirstInteractiveFrame/drawn:1|hardestLevelFrames/drawn:0", ["--benchmark_min_time=2"])
    f[("launch, offscreen window", "to first interactive frame")] = pick(game, "launchToFirstInteractiveFrame/drawn:1")["real_time"]
    # A build from before the record of checked content knows only first launches.
    try:
        first = gbench(os.path.join(build, "game_bench"), "firstLaunchToFirstInteractiveFrame/drawn:1")
    except (subprocess.CalledProcessError, json.JSONDecodeError):
        first = {}
    f[("first launch, offscreen window", "to first interactive frame")] = (
        pick(first, "firstLaunchToFirstInteractiveFrame/drawn:1") if first else
        pick(game, "launchToFirstInteractiveFrame/drawn:1"))["real_time"]
    f[("hardest level in play, headless", "frame rate")] = pick(game, "hardestLevelFrames/drawn:0")["fps"]
    played = gbench(os.path.join(build, "game_bench"), "playedLevelFrames")
    d, h = pick(played, "playedLevelFrames/drawn:1"), pick(played, "playedLevelFrames/drawn:0")
    w = "hardest level played through, drawn 390x844"
    f[(w, "median frame")] = d["median_ms"]
    f[(w, "p99 frame")] = d["p99_ms"]
    f[(w, "worst frame")] = d["worst_ms"]
    f[(w, "allocations")] = d["allocations_per_frame"]
    f[(w, "frames allocating")] = d["frames_allocating"]
    f[("hardest level played through, headless", "allocations")] = h["allocations_per_frame"]
    phys = gbench(os.path.join(build, "physics_bench"),
                  "BM_ThousandSpheresOntoFloor/|BM_BareBulletThousandSpheres/|BM_ThousandSpheresSettled/|"
                  "BM_BareBulletThousandSpheresSettled/")
    for w, engine, bare in (("1,000 spheres onto a floor", "BM_ThousandSpheresOntoFloor", "BM_BareBulletThousandSpheres"),
                            ("1,000 spheres settled, asleep", "BM_ThousandSpheresSettled",
                             "BM_BareBulletThousandSpheresSettled")):
        e, b = pick(phys, engine)["real_time"], pick(phys, bare)["real_time"]
        f[(w, "engine")] = e
        f[(w, "bare Bullet")] = b
        f[(w, "engine / bare")] = e / b
    return f


def load_average():
    try:
        return os.getloadavg()[0]
    except OSError:
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--build", required=True)
    ap.add_argument("--baseline-build")
    ap.add_argument("--baseline-name", default="baseline")
    ap.add_argument("--content", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--commit", default="")
    a = ap.parse_args()
    builds = [("this", a.build)] + ([(a.baseline_name, a.baseline_build)] if a.baseline_build else [])
    samples = {name: [] for name, _ in builds}
    loads = []
    scratch = tempfile.mkdtemp(prefix="nb-bench-")
    for r in range(a.runs):
        for name, build in (builds if r % 2 == 0 else list(reversed(builds))):  # interleaved, alternating
            loads.append(load_average())
            print(f"run {r + 1}/{a.runs}: {name}", file=sys.stderr, flush=True)
            samples[name].append(measure_once(build, a.content, scratch))
    medians = {name: {k: statistics.median(s[k] for s in runs) for k in runs[0]} for name, runs in samples.items()}
    base = medians.get(a.baseline_name)

    rows = []
    for workload, figure, unit, target in FIGURES:
        v = medians["this"][(workload, figure)]
        row = {"workload": workload, "figure": figure, "unit": unit, "value": round(v, 4)}
        if base:
            row["baseline"] = round(base[(workload, figure)], 4)
        if target:
            op, t = target
            if op == "x2":
                t = 2 * base[(workload, figure)] if base else None
                row["target"] = f">= {t:.0f}" if t else ">= 2x the baseline"
                row["met"] = (v >= t) if t else None
            else:
                row["target"] = f"{op} {t:g}"
                row["met"] = v <= t if op == "<=" else v < t
        rows.append(row)

    wl = max(len(r["workload"]) for r in rows)
    fl = max(len(r["figure"]) for r in rows)
    head = f"{'workload':<{wl}}  {'figure':<{fl}}  {'unit':<9}  " + (f"{a.baseline_name:>10}  " if base else "")
    print(head + f"{'median':>10}  target")
    for r in rows:
        line = f"{r['workload']:<{wl}}  {r['figure']:<{fl}}  {r['unit']:<9}  "
        if base:
            line += f"{r['baseline']:>10.4g}  "
        mark = "" if r.get("met") is None else ("  ok" if r["met"] else "  MISSED")
        print(line + f"{r['value']:>10.4g}  {r.get('target', '')}{mark}")
    loads = [x for x in loads if x is not None]
    machine = {"cores": os.cpu_count(), "load_average_1min": round(statistics.median(loads), 1) if loads else None}
    print(f"medians of {a.runs} runs; {machine['cores']} cores, 1-minute load average {machine['load_average_1min']}")

    os.makedirs(a.out, exist_ok=True)
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    doc = {"commit": a.commit, "baseline": a.baseline_name if base else None, "runs": a.runs,
           "machine": machine, "when": stamp, "figures": rows}
    path = os.path.join(a.out, f"{stamp}-{a.commit or 'local'}.json")
    with open(path, "w") as fh:
        json.dump(doc, fh, indent=2)
        fh.write("\n")
    print(f"written: {path}")


if __name__ == "__main__":
    main()
