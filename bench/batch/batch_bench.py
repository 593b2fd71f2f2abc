#!/usr/bin/python3
"""Batch conversion benchmarks of vrmesh convert over folders (release build), side by side:

  throughput  a library of 64 mixed files (OBJ, PLY, GLB; 2,000 to 800,000 faces) converted by
              `vrmesh convert SRC DST -j 8`, by the same files one after another with
              `--threads 1`, and by 8 single-file `vrmesh convert` processes side by side; the
              batch's peak memory (all its processes together) is sampled
  rerun       `vrmesh convert SRC DST` over 1,000 up-to-date files
  stop        SIGINT and SIGTERM sent to the throughput batch 0.6 s in: the time until it has
              exited, its children ended and their private folders removed
  sheet       the first paint of a contact sheet of 10,000 cards in headless chromium

Usage: bench/batch/batch_bench.py [--only throughput|rerun|stop|sheet] [--rounds N]
Exit status 1 when a target is missed: -j 8 below 6 x the sequential run or slower than the 8
processes, a rerun of 1,000 files over 1 s, a stop over 1 s or leaving a private folder, a
largest paint over 2 s.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, "build", "release")
VRMESH = os.path.join(BUILD, "bin", "vrmesh")
WORK = os.path.join(tempfile.gettempdir(), "korvane-batch-bench")


def run(*args, **kw):
    return subprocess.run([VRMESH, *args], check=True, stdout=subprocess.DEVNULL, **kw)


def tree_rss(root_pid):
    """Resident bytes of a process and all its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except OSError:
            pass
    wanted, total = {root_pid}, 0
    changed = True
    while changed:
        changed = False
        for pid, ppid in parents.items():
            if ppid in wanted and pid not in wanted:
                wanted.add(pid)
                changed = True
    for pid in wanted:
        try:
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
    return total


def timed(args, sample_memory=False):
    """Seconds a command takes, and the peak of its process tree's resident memory."""
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while process.poll() is None:
        if sample_memory:
            peak = max(peak, tree_rss(process.pid))
        time.sleep(0.01)
    seconds = time.perf_counter() - start
    if process.returncode != 0:
        raise SystemExit(f"{args[:3]} failed with {process.returncode}")
    return seconds, peak


def make_library():
    """64 files of mixed formats and sizes, made once and kept in the temporary folder."""
    src = os.path.join(WORK, "library")
    stamp = os.path.join(WORK, "library.done")
    if os.path.exists(stamp):
        return src
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    seeds = os.path.join(WORK, "seeds")
    os.makedirs(seeds, exist_ok=True)
    # faces = voxels x faces per voxel: small props to big scans.
    sizes = [(1, 2000), (2, 5000), (4, 5000), (4, 12500), (8, 12500), (8, 25000), (8, 50000), (8, 100000)]
    formats = ["obj", "ply", "glb"]
    n = 0
    for i in range(64):
        voxels, per = sizes[i % len(sizes)]
        fmt = formats[i % len(formats)]
        seed = os.path.join(seeds, f"s{voxels}x{per}-{i % 5}.vrmesh")
        if not os.path.exists(seed):
            run("sample", seed, "--voxels", str(voxels), "--faces-per-voxel", str(per), "--materials", str(1 + i % 5))
        folder = os.path.join(src, f"group{i % 4}")
        os.makedirs(folder, exist_ok=True)
        run("convert", seed, os.path.join(folder, f"asset{i:02d}.{fmt}"), "--quiet")
        n += 1
    open(stamp, "w").close()
    return src


def inputs_of(src):
    files = []
    for folder, _, names in os.walk(src):
        files += [os.path.join(folder, name) for name in names if name.endswith((".obj", ".ply", ".glb"))]
    return sorted(files)


def throughput(rounds):
    src = make_library()
    files = inputs_of(src)
    total = sum(os.path.getsize(f) for f in files)
    print(f"library: {len(files)} files, {total / 1e6:.1f} MB "
          f"({', '.join(sorted({os.path.splitext(f)[1] for f in files}))})")
    out = os.path.join(WORK, "out")
    results = {"batch": [], "sequential": [], "processes": []}
    peak = 0
    for _ in range(rounds):
        # The three take turns so that each meets the same load of the machine.
        shutil.rmtree(out, ignore_errors=True)
        seconds, rss = timed([VRMESH, "convert", src, out, "-j", "8", "--quiet"], sample_memory=True)
        results["batch"].append(seconds)
        peak = max(peak, rss)

        shutil.rmtree(out, ignore_errors=True)
        start = time.perf_counter()
        for f in files:
            target = os.path.join(out, os.path.relpath(f, src))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            run("convert", f, os.path.splitext(target)[0] + ".vrmesh", "--threads", "1", "--quiet")
        results["sequential"].append(time.perf_counter() - start)

        shutil.rmtree(out, ignore_errors=True)
        for f in files:
            os.makedirs(os.path.dirname(os.path.join(out, os.path.relpath(f, src))), exist_ok=True)

        def one(f):
            target = os.path.splitext(os.path.join(out, os.path.relpath(f, src)))[0] + ".vrmesh"
            run("convert", f, target, "--quiet")

        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            list(pool.map(one, files))
        results["processes"].append(time.perf_counter() - start)
    medians = {k: statistics.median(v) for k, v in results.items()}
    with open("/proc/meminfo") as f:
        available = next(int(l.split()[1]) * 1024 for l in f if l.startswith("MemAvailable:"))
    print(f"  -j 8 batch          {medians['batch']:.2f} s   (runs: {', '.join(f'{s:.2f}' for s in results['batch'])})")
    print(f"  sequential, 1 thread {medians['sequential']:.2f} s   ({medians['sequential'] / medians['batch']:.1f} x the batch)")
    print(f"  8 processes         {medians['processes']:.2f} s   ({medians['processes'] / medians['batch']:.2f} x the batch)")
    print(f"  batch peak memory   {peak / 2**20:.0f} MiB of {available / 2**30:.1f} GiB available")
    ok = medians["sequential"] / medians["batch"] >= 6 and medians["batch"] <= medians["processes"]
    return ok


def rerun(rounds):
    src = os.path.join(WORK, "small")
    out = os.path.join(WORK, "small-out")
    if not os.path.exists(os.path.join(WORK, "small.done")):
        shutil.rmtree(src, ignore_errors=True)
        for k in range(10):
            os.makedirs(os.path.join(src, f"f{k}"))
        obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n"
        for i in range(1000):
            with open(os.path.join(src, f"f{i % 10}", f"p{i:04d}.obj"), "w") as f:
                f.write(obj.replace("0 0 1", f"0 0 {1 + i}"))
        shutil.rmtree(out, ignore_errors=True)
        run("convert", src, out, "--quiet")
        open(os.path.join(WORK, "small.done"), "w").close()
    times = []
    for _ in range(max(5, rounds)):
        seconds, _ = timed([VRMESH, "convert", src, out, "--quiet"])
        times.append(seconds)
    line = subprocess.run([VRMESH, "convert", src, out, "--quiet"], capture_output=True, text=True).stdout
    print(f"rerun over 1,000 up-to-date files: median {statistics.median(times) * 1000:.0f} ms "
          f"(runs: {', '.join(f'{t * 1000:.0f}' for t in times)} ms); says: {line.splitlines()[0]}")
    return statistics.median(times) < 1.0


def stop(rounds):
    import signal
    src = make_library()
    out = os.path.join(WORK, "stopped")
    ok = True
    for sig in (signal.SIGINT, signal.SIGTERM):
        times = []
        for _ in range(max(3, rounds)):
            shutil.rmtree(out, ignore_errors=True)
            process = subprocess.Popen([VRMESH, "convert", src, out, "-j", "8", "--quiet"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.6)
            start = time.perf_counter()
            process.send_signal(sig)
            process.wait()
            times.append(time.perf_counter() - start)
            left = [d for _, dirs, _ in os.walk(out) for d in dirs if d.startswith(".")]
            ok = ok and process.returncode == 128 + sig and not left
        print(f"stop by {sig.name}: median {statistics.median(times) * 1000:.0f} ms "
              f"(runs: {', '.join(f'{t * 1000:.0f}' for t in times)} ms)")
        ok = ok and statistics.median(times) < 1.0
    return ok


def sheet(rounds):
    lib = os.path.join(WORK, "sheet")
    if not os.path.exists(os.path.join(WORK, "sheet.done")):
        # 10,000 copies of one small file; the picture is drawn after them so that it is fresh
        # for every copy, and linked beside each.
        shutil.rmtree(lib, ignore_errors=True)
        seed, picture = os.path.join(WORK, "seed.vrmesh"), os.path.join(WORK, "seed.png")
        run("sample", seed, "--voxels", "2", "--faces-per-voxel", "200", "--materials", "3")
        names = [os.path.join(lib, f"shelf{i % 100:02d}", f"asset{i:05d}") for i in range(10000)]
        for name in names:
            os.makedirs(os.path.dirname(name), exist_ok=True)
            shutil.copyfile(seed, name + ".vrmesh")
        if os.path.exists(picture):
            os.remove(picture)
        run("thumbnail", seed, picture, "--quiet")
        for name in names:
            os.link(picture, name + ".png")
        run("sheet", lib)
        open(os.path.join(WORK, "sheet.done"), "w").close()
    node_dir = os.path.join(BUILD, "node")
    subprocess.run(["cmake", f"-DNPM={shutil.which('npm')}", f"-DDIR={node_dir}", "-P",
                    os.path.join(ROOT, "tests", "sheet", "NpmInstall.cmake")], check=True, stdout=subprocess.DEVNULL)
    result = subprocess.run(["node", os.path.join(ROOT, "bench", "batch", "sheet_paint.mjs"),
                             os.path.join(lib, "sheet.html"), shutil.which("chromium"),
                             os.path.join(node_dir, "node_modules"), str(max(3, rounds))],
                            check=True, capture_output=True, text=True)
    figures = json.loads(result.stdout)
    print(f"sheet of {figures['cards']} cards ({os.path.getsize(os.path.join(lib, 'sheet.html')) / 1e6:.1f} MB): "
          f"first paint median {figures['median']:.0f} ms (runs: {', '.join(f'{t:.0f}' for t in figures['paints'])} ms), "
          f"largest paint (the cards with their pictures) median {figures['largestMedian']:.0f} ms "
          f"(runs: {', '.join(f'{t:.0f}' for t in figures['largest'])} ms); pictures loaded a second later "
          f"{figures['loaded']} of {figures['cards']}, page errors {figures['errors']}")
    return figures["largestMedian"] < 2000 and figures["errors"] == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", choices=["throughput", "rerun", "stop", "sheet"])
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if not os.access(VRMESH, os.X_OK):
        raise SystemExit(f"{VRMESH} missing: cmake --preset release && cmake --build --preset release --target vrmesh")
    os.makedirs(WORK, exist_ok=True)
    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
    ok = True
    for name, case in [("throughput", throughput), ("rerun", rerun), ("stop", stop), ("sheet", sheet)]:
        if args.only in (None, name):
            ok = case(args.rounds) and ok
    print(f"load average {os.getloadavg()[0]:.1f}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
