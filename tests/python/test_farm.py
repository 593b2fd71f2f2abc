"""python3 -m vrmesh.farm on real Dask clusters: a scheduler and two workers of our own on
127.0.0.1 (one killed in the middle of a run), the local cluster, a poisoned input, an
unreachable scheduler. Every wait is bounded."""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import pytest

import vrmesh
from conftest import run_vrmesh, sample

distributed = pytest.importorskip("distributed")

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(what, check, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.1)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


@pytest.fixture(scope="module")
def made_library(tmp_path_factory):
    """Fourteen sources in folders, OBJ and PLY, of a few sizes."""
    root = tmp_path_factory.mktemp("library")
    work = tmp_path_factory.mktemp("made")
    for k in range(14):
        voxels = 2 + k % 5
        mesh = sample(work / f"m{k}.vrmesh", "--voxels", str(voxels), "--faces-per-voxel", "12000")
        target = root / ("props" if k % 2 else "sets") / f"part{k}.{'ply' if k % 3 else 'obj'}"
        target.parent.mkdir(exist_ok=True)
        done = run_vrmesh("convert", mesh, target, "--quiet")
        assert done.returncode == 0, done.stderr
    return root


@pytest.fixture
def library(made_library, tmp_path):
    src = tmp_path / "src"
    shutil.copytree(made_library, src)
    return src


def sources_of(src):
    """The mesh sources (an OBJ's .mtl is no input)."""
    return sorted(str(p) for p in src.rglob("*") if p.suffix in (".obj", ".ply"))


def farm(*args, timeout=300):
    return subprocess.run([PYTHON, "-m", "vrmesh.farm", *map(str, args)], capture_output=True, text=True,
                          timeout=timeout)


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def hidden_leftovers(dst):
    """Anything a writer left: hidden entries other than the batch's record."""
    return [str(p) for p in Path(dst).rglob(".*") if p.name != ".vrmesh-batch"]


def check_converted_once(lines, src, dst):
    inputs = [line["input"] for line in lines]
    assert sorted(inputs) == sources_of(src), inputs
    for line in lines:
        assert line["status"] == "converted" and line["error"] is None, line
        assert vrmesh.verify(line["output"]) == (True, []), line
        assert Path(line["output"]).is_relative_to(dst)
        rel = Path(line["input"]).relative_to(src).with_suffix(".vrmesh")
        assert Path(line["output"]) == dst / rel
    assert hidden_leftovers(dst) == []


class Cluster:
    """`dask scheduler` and `dask worker` processes of this test, each in a session of its own."""

    def __init__(self, tmp_path, allowed_failures=3):
        self.port = free_port()
        self.address = f"tcp://127.0.0.1:{self.port}"
        self.env = dict(os.environ, DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES=str(allowed_failures))
        self.logs = tmp_path / "cluster-logs"
        self.logs.mkdir()
        self.processes = []
        self.start("scheduler", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", str(self.port),
                   "--no-dashboard")
        wait_until("the scheduler", self.answers, 60)

    def answers(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def start(self, name, module, *args):
        log = open(self.logs / f"{name}-{len(self.processes)}.log", "w")
        self.processes.append(subprocess.Popen([PYTHON, "-m", module, *args], stdout=log, stderr=subprocess.STDOUT,
                                               env=self.env, start_new_session=True))

    def add_workers(self, count, *options):
        for _ in range(count):
            self.start("worker", "distributed.cli.dask_worker", self.address, "--host", "127.0.0.1", "--nthreads",
                       "1", "--nworkers", "1", "--no-dashboard", *options)
        with self.client() as client:
            client.wait_for_workers(count, timeout=120)

    def client(self):
        return distributed.Client(self.address, timeout=30, set_as_default=False)

    def stop(self):
        for p in self.processes:
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
        for p in self.processes:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait(timeout=20)

    def log_text(self):
        return "\n".join(f"--- {p.name}\n{p.read_text()}" for p in sorted(self.logs.iterdir()))


@pytest.fixture
def cluster(tmp_path):
    made = []

    def make(allowed_failures=3):
        made.append(Cluster(tmp_path, allowed_failures))
        return made[-1]

    yield make
    for c in made:
        c.stop()


def test_a_worker_killed_mid_run_loses_and_duplicates_nothing(cluster, library, tmp_path):
    c = cluster()
    c.add_workers(2)
    dst = tmp_path / "dst"
    run = subprocess.Popen([PYTHON, "-m", "vrmesh.farm", library, dst, "--scheduler", c.address, "--json"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    killed = None
    try:
        first = run.stdout.readline()
        assert first, run.stderr.read()
        # A worker with a task in hand, killed as it works on it.
        with c.client() as client:
            end = time.monotonic() + 60
            while killed is None and time.monotonic() < end:
                busy = [w for w, keys in client.processing().items() if keys]
                if busy:
                    killed = client.run(os.getpid, workers=busy[:1])[busy[0]]
                    os.kill(killed, signal.SIGKILL)
                else:
                    time.sleep(0.05)
        rest, err = run.communicate(timeout=300)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait(timeout=20)
    assert killed is not None, "no worker was busy"
    assert run.returncode == 0, err + c.log_text()
    lines = json_lines(first + rest)
    check_converted_once(lines, library, dst)
    assert f"converted {len(lines)}, up to date 0, failed 0" in err

    # The rerun finds everything up to date and touches nothing.
    times = {line["output"]: os.stat(line["output"]).st_mtime_ns for line in lines}
    again = farm(library, dst, "--scheduler", c.address, "--json")
    assert again.returncode == 0, again.stderr
    assert sorted(l["status"] for l in json_lines(again.stdout)) == ["up-to-date"] * len(lines)
    assert {o: os.stat(o).st_mtime_ns for o in times} == times


def test_a_poisoned_input_fails_alone_with_its_reason(cluster, library, tmp_path):
    c = cluster(allowed_failures=1)
    c.add_workers(2, "--preload", str(HERE / "farm" / "poison_preload.py"))
    shutil.copy(next(library.rglob("*.ply")), library / "sets" / "poison.ply")
    (library / "props" / "broken.ply").write_bytes(b"ply\nformat binary_little_endian 1.0\nelement vertex 99\nend_header\n\1")
    dst = tmp_path / "dst"
    done = farm(library, dst, "--scheduler", c.address, "--json")
    assert done.returncode == 1, done.stderr + c.log_text()
    lines = {Path(l["input"]).name: l for l in json_lines(done.stdout)}
    assert len(lines) == len(sources_of(library))
    poison, broken = lines.pop("poison.ply"), lines.pop("broken.ply")
    assert poison["status"] == "failed" and "ended the worker process on every try" in poison["error"]
    assert broken["status"] == "failed" and broken["error"]
    assert not Path(poison["output"]).exists() and not Path(broken["output"]).exists()
    assert all(l["status"] == "converted" for l in lines.values()), lines
    assert "failed 2" in done.stderr and "poison.ply" in done.stderr and "broken.ply" in done.stderr
    assert hidden_leftovers(dst) == []


def test_the_local_cluster_by_default_with_thumbnails_and_sheet(library, tmp_path):
    dst = tmp_path / "dst"
    done = farm(library, dst, "--workers", "2", "--thumbnails", "--sheet", "--json")
    assert done.returncode == 0, done.stderr
    lines = json_lines(done.stdout)
    check_converted_once(lines, library, dst)
    for line in lines:
        assert Path(line["output"]).with_suffix(".png").stat().st_size > 0
    assert (dst / "sheet.html").stat().st_size > 0
    assert f"converted {len(lines)}, up to date 0, failed 0" in done.stderr
    # Without --json the summary is on standard output; one changed source runs again.
    changed = sorted(library.rglob("*.ply"))[0]
    changed.write_bytes(changed.read_bytes() + b"\n")
    again = farm(library, dst, "--workers", "2", "--thumbnails")
    assert again.returncode == 0, again.stderr
    assert f"converted 1, up to date {len(lines) - 1}, failed 0" in again.stdout
    # Options reach the workers by name, and changed options make every output stale.
    voxels = {l["output"]: l["voxels"] for l in lines}
    split = farm(library, dst, "--workers", "2", "--thumbnails", "--faces-per-voxel", "5000", "--up", "z", "--json")
    assert split.returncode == 0, split.stderr
    for line in json_lines(split.stdout):
        assert line["status"] == "converted" and line["voxels"] > voxels[line["output"]], line


@pytest.mark.parametrize(
    "address, said",
    [
        ("tcp://127.0.0.1:{closed}", "cannot reach the scheduler at tcp://127.0.0.1:{closed}: connection refused"),
        ("tcp://127.0.0.1", "tcp://127.0.0.1: not a scheduler address (tcp://HOST:PORT)"),
    ],
)
def test_an_unreachable_scheduler_is_a_clear_error_at_once(library, tmp_path, address, said):
    closed = free_port()
    dst = tmp_path / "dst"
    done = farm(library, dst, "--scheduler", address.format(closed=closed), timeout=60)
    assert done.returncode == 1
    assert done.stderr.strip() == "vrmesh.farm: " + said.format(closed=closed)
    assert not dst.exists()


def farm_on_a_terminal(*args, timeout=300):
    """The farm with its standard error on a pseudo-terminal: (exit status, what the terminal got)."""
    import pty

    master, slave = pty.openpty()
    try:
        run = subprocess.Popen([PYTHON, "-m", "vrmesh.farm", *map(str, args)], stdout=subprocess.DEVNULL,
                               stderr=slave)
        os.close(slave)
        seen = b""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closed with the farm
                break
            if not chunk:
                break
            seen += chunk
        return run.wait(timeout=max(1, end - time.monotonic())), seen.decode(errors="replace")
    finally:
        os.close(master)


def test_the_progress_line_on_a_terminal_is_the_commands(library, tmp_path):
    status, seen = farm_on_a_terminal(library, tmp_path / "dst", "--workers", "1")
    assert status == 0, seen
    total = len(sources_of(library))
    lines = [l for l in seen.split("\r\x1b[K") if l.startswith("[")]
    assert lines, seen
    assert all(f"/{total}]" in l and " elapsed" in l for l in lines), lines
    assert seen.endswith("\r\x1b[K")  # cleared at the end; the summary goes to standard output
    status, quiet = farm_on_a_terminal(library, tmp_path / "dst2", "--workers", "1", "--quiet")
    assert status == 0 and "\x1b[K" not in quiet, quiet


def test_sigterm_stops_the_run_and_the_next_one_finishes_it(library, tmp_path):
    dst = tmp_path / "dst"
    run = subprocess.Popen([PYTHON, "-m", "vrmesh.farm", library, dst, "--workers", "2", "--json"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        first = run.stdout.readline()
        assert first, run.stderr.read()
        run.send_signal(signal.SIGTERM)
        rest, err = run.communicate(timeout=120)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait(timeout=20)
    assert run.returncode == 128 + signal.SIGTERM, err
    assert "interrupted: converted" in err
    done = json_lines(first + rest)
    assert 0 < len(done) < len(sources_of(library)) and all(l["status"] == "converted" for l in done)
    assert hidden_leftovers(dst) == []
    # What was recorded is there; a conversion that ended as the run stopped may have placed its
    # output unrecorded, whole like every other.
    outputs = [p for p in dst.rglob("*.vrmesh")]
    assert {l["output"] for l in done} <= set(map(str, outputs))
    assert all(vrmesh.verify(p) == (True, []) for p in outputs)
    again = farm(library, dst, "--workers", "2", "--json")
    assert again.returncode == 0, again.stderr
    statuses = {l["input"]: l["status"] for l in json_lines(again.stdout)}
    assert sorted(k for k, v in statuses.items() if v == "up-to-date") == sorted(l["input"] for l in done)
    assert sum(v == "converted" for v in statuses.values()) == len(sources_of(library)) - len(done)


@pytest.mark.parametrize("name", ["placed.ply", "late.ply"])
def test_an_output_a_stopped_run_never_recorded_is_converted_next_time(cluster, library, tmp_path, name):
    # placed.ply: the worker placed its output and the farm stopped before the result came back;
    # late.ply: the worker places its output only after the farm stopped, as a remote one does.
    c = cluster()
    c.add_workers(1, "--preload", str(HERE / "farm" / "hold_preload.py"))
    src, dst = tmp_path / "few", tmp_path / "dst"
    (src / "sets").mkdir(parents=True)
    plys = sorted(library.rglob("*.ply"))
    shutil.copy(plys[0], src / "sets" / "part.ply")
    shutil.copy(plys[1], src / "sets" / name)
    output = dst / "sets" / (Path(name).stem + ".vrmesh")
    run = subprocess.Popen([PYTHON, "-m", "vrmesh.farm", src, dst, "--scheduler", c.address, "--json"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_until("the held job", (src / "sets" / ".held").exists, 120)
        run.send_signal(signal.SIGTERM)
        out, err = run.communicate(timeout=120)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait(timeout=20)
    assert run.returncode == 128 + signal.SIGTERM, err + c.log_text()
    assert all(Path(l["input"]).name != name for l in json_lines(out)), out
    # Left whole where the worker put it, or not there yet.
    assert output.exists() == (name == "placed.ply")
    (src / "sets" / ".release").touch()
    wait_until("the held job's end", (src / "sets" / ".done").exists, 120)
    assert vrmesh.verify(output) == (True, [])

    again = farm(src, dst, "--scheduler", c.address, "--json")
    assert again.returncode == 0, again.stderr + c.log_text()
    lines = {Path(l["input"]).name: l for l in json_lines(again.stdout)}
    assert lines[name]["status"] == "converted" and lines[name]["error"] is None, lines
    assert vrmesh.verify(output) == (True, [])
    assert hidden_leftovers(dst) == []
    # Recorded now: the next run has nothing to do.
    last = farm(src, dst, "--scheduler", c.address, "--json")
    assert last.returncode == 0, last.stderr
    assert sorted(l["status"] for l in json_lines(last.stdout)) == ["up-to-date"] * 2
