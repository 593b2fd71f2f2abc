#!/usr/bin/python3
"""Times the vrmesh module against its C++ anchors (python_anchor_bench) on the import
benchmark's sample (8 geometry voxels of 500,000 faces and a preview: 2,008,000 vertices).

    /usr/bin/python3 bench/python/mesh_bench.py [BUILD_DIR]      # default build/release

- mesh:     vrmesh.open + f.mesh() + close   vs. Open + BuildMeshFromVoxels (size hint inside)
- mesh (pairs): the same on the sample with a normal and a texture-coordinate pair per voxel
- vertices: vrmesh.open + every voxel's channel(0) read and dropped + close
            vs. Open + GetVoxel / GetChannel(0) / ReleaseVoxel for every voxel + Close

The two sides take turns, three rounds each, and each side's means are averaged over the
rounds, so a change of the machine's load during the run weighs on both alike.
"""

import json
import subprocess
import sys
import time
from pathlib import Path

MIN_TIME = 2.0  # seconds per case, as the C++ side's MinTime
ROUNDS = 3
TARGET = 1.2


def run_anchors(build, only="."):
    done = subprocess.run(
        [str(build / "bench" / "python_anchor_bench"), "--benchmark_format=json", "--benchmark_filter=" + only],
        capture_output=True, text=True, check=True)
    paths = dict(l.split(": ", 1) for l in done.stderr.splitlines() if ": " in l)
    report = json.loads(done.stdout) if done.stdout.strip() else {"benchmarks": []}
    means = {b["name"].split("/")[0]: b["real_time"] for b in report["benchmarks"]}
    return paths["sample"], paths["paired sample"], means


def mean_ms(work):
    work()  # warm: the file in the page cache, the allocator's pools made
    times = []
    start = time.perf_counter()
    while time.perf_counter() - start < MIN_TIME or len(times) < 5:
        t = time.perf_counter()
        work()
        times.append(time.perf_counter() - t)
    return 1000 * sum(times) / len(times), 1000 * min(times), len(times)


def main():
    root = Path(__file__).resolve().parents[2]
    build = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else root / "build" / "release"
    sys.path.insert(0, str(build / "python"))
    import vrmesh

    sample, paired, _ = run_anchors(build, only="^$")  # writes the samples when they are missing

    def mesh(path=sample):
        with vrmesh.open(path) as f:
            return f.mesh()

    def mesh_with_pairs():
        return mesh(paired)

    def vertices():
        total = 0.0
        with vrmesh.open(sample) as f:
            for voxel in f.voxels:
                v = voxel.channel(0)
                total += float(v[0, 0]) if len(v) else 0.0
                del v
        return total

    v, f, ids, groups, names = mesh()
    print(f"{sample}: {len(v):,} vertices, {len(f):,} faces, {len(names)} material names")
    cases = {"AssembleMesh": mesh, "AssembleMeshWithPairs": mesh_with_pairs, "VertexChannels": vertices}
    anchors = {name: [] for name in cases}
    python = {name: [] for name in cases}
    for _ in range(ROUNDS):
        for name, ms in run_anchors(build)[2].items():
            anchors[name].append(ms)
        for name, work in cases.items():
            python[name].append(mean_ms(work))

    print(f"{'case':16} {'C++ ms':>9} {'Python ms':>10} {'(min)':>8} {'runs':>5} {'ratio':>6}  target")
    worst = 0.0
    for name, label in (("AssembleMesh", "mesh"), ("AssembleMeshWithPairs", "mesh (pairs)"),
                        ("VertexChannels", "vertices")):
        anchor = sum(anchors[name]) / ROUNDS
        ours = sum(m for m, _, _ in python[name]) / ROUNDS
        fastest = min(f for _, f, _ in python[name])
        runs = sum(r for _, _, r in python[name])
        ratio = ours / anchor
        worst = max(worst, ratio)
        print(f"{label:16} {anchor:9.1f} {ours:10.1f} {fastest:8.1f} {runs:5d} {ratio:6.2f}  <= {TARGET}")
    return 0 if worst <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
