#!/usr/bin/python3
"""Throughput of `python3 -m vrmesh.farm SRC DST --workers N` (a local Dask cluster) against
`vrmesh convert SRC DST -j N` on the same library, both from nothing to do to all converted.

    /usr/bin/python3 bench/farm/farm_bench.py [BUILD_DIR] [--jobs N] [--files F] [--rounds R]

BUILD_DIR defaults to build/release. The library (F files, default 128: OBJ and PLY of 60,000
to 1,200,000 faces, 3.5 GB) is made once under BUILD_DIR/bench-farm. Each round runs both sides
into fresh destinations, in turns; the farm's time includes starting and closing its cluster.
Exit status 1 when the farm's throughput is below 0.8 of the command's (medians over the rounds,
which a busy machine's spikes move less than means).
"""

import argparse
import os
import statistics
import shutil
import subprocess
import sys
import time
from pathlib import Path

TARGET = 0.8


def make_library(vrmesh, root, files):
    done_mark = root / f".made-{files}-30000"
    if done_mark.exists():
        return
    shutil.rmtree(root, ignore_errors=True)
    work = root.parent / "bench-farm-work"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    for k in range(files):
        voxels = 2 + (k * 7) % 39  # 2 .. 40 voxels of 30,000 faces
        mesh = work / f"m{k}.vrmesh"
        subprocess.run([vrmesh, "sample", mesh, "--voxels", str(voxels), "--faces-per-voxel", "30000"],
                       check=True, capture_output=True)
        target = root / f"group{k % 4}" / f"asset{k:03d}.{'ply' if k % 3 else 'obj'}"
        target.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([vrmesh, "convert", mesh, target, "--quiet"], check=True, capture_output=True)
    shutil.rmtree(work)
    done_mark.touch()


def timed(command, env):
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(map(str, command))}\n{done.stdout}{done.stderr}")
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--files", type=int, default=128)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    vrmesh = build / "bin" / "vrmesh"
    root = build / "bench-farm" / "library"
    make_library(vrmesh, root, args.files)
    env = dict(os.environ, PYTHONPATH=str(build / "python"))
    count = sum(1 for p in root.rglob("*") if p.suffix in (".obj", ".ply"))
    size = sum(p.stat().st_size for p in root.rglob("*") if p.is_file()) / 1e6
    print(f"library: {count} files, {size:.0f} MB; N = {args.jobs}; cores {os.cpu_count()}; "
          f"load {os.getloadavg()[0]:.1f}")
    out = build / "bench-farm" / "out"
    sides = {
        "vrmesh convert -j N": lambda dst: [vrmesh, "convert", root, dst, "-j", str(args.jobs), "--quiet"],
        "vrmesh.farm --workers N": lambda dst: ["/usr/bin/python3", "-m", "vrmesh.farm", root, dst, "--workers",
                                                 str(args.jobs), "--quiet"],
    }
    times = {name: [] for name in sides}
    for r in range(args.rounds):
        for name, command in sides.items():
            shutil.rmtree(out, ignore_errors=True)
            times[name].append(timed(command(out), env))
            print(f"round {r + 1}: {name}: {times[name][-1]:.2f} s ({count / times[name][-1]:.2f} files/s)")
    # The farm's fixed cost: the same command on one small file (Dask imported, the cluster
    # started and closed, one conversion of 16,000 faces).
    one = build / "bench-farm" / "one"
    if not one.exists():
        one.mkdir(parents=True)
        subprocess.run([vrmesh, "sample", one / "s.vrmesh"], check=True, capture_output=True)
        subprocess.run([vrmesh, "convert", one / "s.vrmesh", one / "s.ply", "--quiet"], check=True,
                       capture_output=True)
        (one / "s.vrmesh").unlink()
    fixed = []
    for _ in range(3):
        shutil.rmtree(out, ignore_errors=True)
        fixed.append(timed(["/usr/bin/python3", "-m", "vrmesh.farm", one, out, "--workers", str(args.jobs), "--quiet"],
                           env))
    shutil.rmtree(out, ignore_errors=True)
    median = {name: statistics.median(t) for name, t in times.items()}
    command_side, farm_side = median["vrmesh convert -j N"], median["vrmesh.farm --workers N"]
    ratio = command_side / farm_side
    print(f"median: command {command_side:.2f} s, farm {farm_side:.2f} s; farm throughput {ratio:.2f} x the "
          f"command's (target >= {TARGET}); load now {os.getloadavg()[0]:.1f}")
    start = statistics.median(fixed)
    print(f"farm's fixed cost (one small file): {start:.2f} s; without it the farm's throughput is "
          f"{command_side / max(1e-9, farm_side - start):.2f} x the command's")
    return 0 if ratio >= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
