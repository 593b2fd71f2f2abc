"""vrmesh.convert and vrmesh.thumbnail: the command's own conversion and pictures, byte for byte,
their options by name, their errors, and threads that run in parallel."""

import os
import pickle
import subprocess
import sys
import threading

import numpy as np
import pytest

import vrmesh
from conftest import Channel, mesh_file, run_vrmesh, sample


@pytest.fixture(scope="module")
def sources(tmp_path_factory):
    """A sample mesh file and the same mesh as OBJ (with its .mtl) and binary PLY."""
    folder = tmp_path_factory.mktemp("sources")
    mesh = sample(folder / "torus.vrmesh")
    for name in ("torus.obj", "torus.ply"):
        done = run_vrmesh("convert", mesh, folder / name, "--quiet")
        assert done.returncode == 0, done.stderr
    return folder


def command_output(src, name, tmp_path, *options):
    target = tmp_path / "command" / name
    target.parent.mkdir(exist_ok=True)
    done = run_vrmesh("convert", src, target, "--quiet", *options)
    assert done.returncode == 0, done.stderr
    return target.read_bytes()


@pytest.mark.parametrize(
    "src, dst, keywords, options",
    [
        ("torus.obj", "out.vrmesh", {}, []),
        ("torus.ply", "out.vrmesh", {"faces_per_voxel": 3000, "preview_faces": 500},
         ["--faces-per-voxel", "3000", "--preview-faces", "500"]),
        ("torus.vrmesh", "out.ply", {}, []),
        ("torus.vrmesh", "out.gltf", {"preview": True}, ["--preview"]),
        ("torus.vrmesh", "out.glb", {}, []),
    ],
)
def test_convert_writes_the_commands_bytes_and_reports_them(sources, tmp_path, src, dst, keywords, options):
    out = tmp_path / dst
    report = vrmesh.convert(sources / src, out, **keywords)
    assert out.read_bytes() == command_output(sources / src, dst, tmp_path, *options)
    assert report.input == str(sources / src) and report.output == str(out) and report.seconds > 0
    assert report.warnings == []
    if dst.endswith(".vrmesh"):
        assert vrmesh.verify(out) == (True, [])
        with vrmesh.open(out) as f:
            geometry = [v for v in f.voxels if v.is_geometry]
            preview = [v for v in f.voxels if v.is_preview]
            assert report.voxels == len(f) == len(geometry) + 1
            assert report.faces == sum(len(v.channel(1)) for v in geometry) == 16000
            assert report.vertices == sum(len(v.channel(0)) for v in geometry)
            assert report.preview_faces == len(preview[0].channel(1))
            assert report.materials == len(geometry[-1].channel(7))
        if "faces_per_voxel" in keywords:
            assert report.voxels == 16000 // 3000 + 1 + 1 and report.preview_faces <= 1000
    else:
        with vrmesh.open(sources / src) as f:
            wanted = [v for v in f.voxels if (v.is_preview if keywords.get("preview") else v.is_geometry)]
            assert report.faces == sum(len(v.channel(1)) for v in wanted)
        assert report.voxels == 0


def test_reports_pickle_as_they_are(sources, tmp_path):
    report = vrmesh.convert(sources / "torus.ply", tmp_path / "a.vrmesh")
    again = pickle.loads(pickle.dumps(report))
    names = ("input", "output", "faces", "vertices", "voxels", "materials", "preview_faces", "seconds", "warnings")
    assert [getattr(again, n) for n in names] == [getattr(report, n) for n in names]
    picture = pickle.loads(pickle.dumps(vrmesh.thumbnail(tmp_path / "a.vrmesh", tmp_path / "a.png")))
    assert (picture.size, picture.output, picture.warnings) == (256, str(tmp_path / "a.png"), [])
    # A report pickled before reports had warnings loads with none.
    older = vrmesh.ConvertReport.__new__(vrmesh.ConvertReport)
    older.__setstate__(report.__getstate__()[:-1])
    assert (older.faces, older.warnings) == (report.faces, [])


def many_materials(count):
    """An OBJ of `count` triangles, each on a material of its own."""
    return "".join(f"v {m} 0 0\nv {m + 1} 0 0\nv {m} 1 0\nusemtl M{m}\nf -3 -2 -1\n" for m in range(count)).encode()


def test_reports_carry_the_commands_warnings(sources, tmp_path, put):
    """What `vrmesh convert` and `vrmesh thumbnail` print as warnings, in the reports' warnings."""
    for count, said in [
        (1000, []),
        (1001, ["1001 materials: the plug-in makes 1000 material slots, faces on ids 1000 and above get no "
                "material of their own"]),
    ]:
        src = put(f"many{count}.obj", many_materials(count))
        report = vrmesh.convert(src, tmp_path / f"many{count}.vrmesh")
        assert (report.materials, report.warnings) == (count, said)
        done = run_vrmesh("convert", src, tmp_path / f"cmd{count}.vrmesh", "--quiet")
        prefix = f"vrmesh: warning: {tmp_path / f'cmd{count}.vrmesh'}: "
        assert done.returncode == 0 and done.stderr.splitlines() == [prefix + w for w in said], done.stderr
    # Out of .vrmesh nothing is warned of.
    assert vrmesh.convert(tmp_path / "many1001.vrmesh", tmp_path / "many.obj").warnings == []

    # A normal pair one face short: that voxel is drawn flat, the command says so, and so does the
    # report, voxel by voxel.
    with vrmesh.open(sources / "torus.vrmesh") as f:
        parts = [(np.array(v.channel(0)), np.array(v.channel(1))) for v in f.voxels if v.is_geometry][:3]

    def smooth(xyz, tris, short):
        normals = xyz / np.linalg.norm(xyz, axis=1, keepdims=True)
        corners = tris[: len(tris) - short]
        return [Channel(0, 12, len(xyz), xyz.tobytes()), Channel(1, 12, len(tris), tris.tobytes()),
                Channel(2, 12, len(normals), normals.astype("<f4").tobytes()),
                Channel(3, 12, len(corners), corners.tobytes())]

    for name, short, flat in [("whole", (0, 0, 0), []), ("short", (0, 1, 1), [1, 2])]:
        path = put(f"{name}.vrmesh", mesh_file([(1, smooth(*part, k)) for part, k in zip(parts, short)]))
        report = vrmesh.thumbnail(path, tmp_path / "py.png", geometry=True, force=True)
        done = run_vrmesh("thumbnail", path, tmp_path / "cmd.png", "--geometry", "--force", "--quiet")
        assert done.returncode == 0 and done.stderr.splitlines() == [f"vrmesh: {path}: {w}" for w in report.warnings]
        assert [int(w.split()[1]) for w in report.warnings] == flat
        assert (tmp_path / "py.png").read_bytes() == (tmp_path / "cmd.png").read_bytes()
        assert all(w.endswith("(drawn flat)") for w in report.warnings)


def test_force_replaces_and_without_it_the_output_stays(sources, tmp_path):
    out = tmp_path / "out.vrmesh"
    out.write_bytes(b"older")
    with pytest.raises(vrmesh.ConvertError) as caught:
        vrmesh.convert(sources / "torus.ply", out)
    assert caught.value.path == str(out) and caught.value.reason == "already exists (force=True replaces it)"
    assert str(caught.value) == f"{out}: already exists (force=True replaces it)"
    assert out.read_bytes() == b"older" and os.listdir(tmp_path) == ["out.vrmesh"]
    vrmesh.convert(sources / "torus.ply", out, force=True)
    assert vrmesh.verify(out) == (True, [])


def test_failures_name_the_file_and_leave_nothing(tmp_path, put):
    garbage = put("broken.ply", b"ply\nformat binary_little_endian 1.0\nelement vertex 99\nend_header\n\1\2")
    empty = put("points.obj", b"v 0 0 0\nv 1 0 0\n")
    nan = put("nan.obj", b"v 0 0 0\nv 1 0 nan\nv 0 1 0\nf 1 2 3\n")
    not_mesh = put("bad.vrmesh", b"not a mesh file at all")
    # Trips an assertion inside Assimp's triangulation: the module must not end the interpreter.
    damaged = put("damaged.off", b"OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")
    folder = tmp_path / "folder.obj"
    folder.mkdir()
    out = tmp_path / "out"
    out.mkdir()
    cases = [
        (tmp_path / "missing.obj", out / "a.vrmesh", "src", "cannot open: no such file or directory"),
        (folder, out / "a.vrmesh", "src", "is a folder"),
        (tmp_path / "a.xyzzy", out / "a.vrmesh", "src", "no reader for this file's extension"),
        (garbage, out / "a.vrmesh", "src", None),
        (empty, out / "a.vrmesh", "src", "the scene holds no triangles"),
        (nan, out / "a.vrmesh", "src", None),
        (not_mesh, out / "a.obj", "src", "not a mesh file (bad magic)"),
        (damaged, out / "a.vrmesh", "src", None),
        (empty, tmp_path / "no" / "such" / "a.vrmesh", "dst", None),
    ]
    for src, dst, who, reason in cases:
        with pytest.raises(vrmesh.ConvertError) as caught:
            vrmesh.convert(src, dst)
        error = caught.value
        assert isinstance(error, vrmesh.MeshFileError)
        assert error.path == str(src if who == "src" else dst), (src, error)
        assert reason is None or error.reason == reason, (src, error)
        assert error.reason and str(error) == f"{error.path}: {error.reason}"
        assert os.listdir(out) == [], (src, os.listdir(out))


def test_files_that_are_not_regular_files_are_refused_never_read(tmp_path):
    """A named pipe as the source, or as the .mtl an OBJ names, raises ConvertError naming it. The
    conversion runs in a child interpreter with a bound, so that a read that never ends fails the
    test instead of holding the suite."""
    os.mkfifo(tmp_path / "pipe.obj")
    (tmp_path / "lib.obj").write_bytes(b"mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
    os.mkfifo(tmp_path / "lib.mtl")
    out = tmp_path / "out"
    out.mkdir()
    script = (
        "import sys, vrmesh\n"
        "try:\n"
        "    vrmesh.convert(sys.argv[1], sys.argv[2])\n"
        "except vrmesh.ConvertError as error:\n"
        "    print(error.path); print(error.reason)\n")
    cases = [
        (tmp_path / "pipe.obj", "cannot open: not a regular file"),
        (tmp_path / "lib.obj", f"cannot open '{tmp_path / 'lib.mtl'}': not a regular file"),
    ]
    for src, reason in cases:
        done = subprocess.run([sys.executable, "-c", script, str(src), str(out / "a.vrmesh")],
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr
        assert done.stdout.splitlines() == [str(src), reason]
        assert os.listdir(out) == []


def test_arguments_the_conversion_refuses(sources, tmp_path):
    ply, out = sources / "torus.ply", tmp_path / "out.vrmesh"
    cases = [
        ((ply, out), {"faces_per_voxel": 0}, ValueError, "faces_per_voxel: 0 is not a count from 1 to 100000000"),
        ((ply, out), {"preview_faces": 10**12}, ValueError, "preview_faces: 1000000000000 is not a count"),
        ((ply, out), {"faces_per_voxel": 2.5}, TypeError, "faces_per_voxel must be an int, not float"),
        ((ply, out), {"faces_per_voxel": True}, TypeError, "faces_per_voxel must be an int, not bool"),
        ((ply, out), {"force": 1}, TypeError, "force must be a bool, not int"),
        ((ply, out), {"threads": -1}, ValueError, "threads: -1 is not a count"),
        ((ply, out), {"progress": 3}, TypeError, "progress must be callable"),
        ((ply, out), {"preview": True}, ValueError, "preview=True is for output out of .vrmesh"),
        ((sources / "torus.vrmesh", tmp_path / "a.obj"), {"faces_per_voxel": 10}, ValueError,
         "faces_per_voxel and preview_faces are for output into .vrmesh"),
        ((sources / "torus.vrmesh", tmp_path / "a.vrmesh"), {}, ValueError, "one of the two files must be of another"),
        ((ply, tmp_path / "a.stl"), {}, ValueError, "one of the two files must be a .vrmesh"),
        ((sources / "torus.vrmesh", tmp_path / "a.fbx"), {}, ValueError, "the output must be .obj, .ply, .gltf or .glb"),
        ((3, out), {}, TypeError, "src must be str, bytes or os.PathLike, not int"),
        ((ply, b"a\0b.vrmesh"), {}, ValueError, "dst: embedded null byte"),
    ]
    for args, keywords, kind, text in cases:
        with pytest.raises(kind) as caught:
            vrmesh.convert(*args, **keywords)
        assert text in str(caught.value), (keywords, caught.value)
    with pytest.raises(TypeError):
        vrmesh.convert(ply, out, up_axis="y")
    assert os.listdir(tmp_path) == []


def test_thumbnail_draws_the_commands_picture(sources, tmp_path):
    for keywords, options in [({}, []), ({"size": 64, "geometry": True}, ["--size", "64", "--geometry"])]:
        png = tmp_path / "py.png"
        report = vrmesh.thumbnail(sources / "torus.vrmesh", png, force=True, **keywords)
        done = run_vrmesh("thumbnail", sources / "torus.vrmesh", tmp_path / "cmd.png", "--force", *options)
        assert done.returncode == 0, done.stderr
        assert png.read_bytes() == (tmp_path / "cmd.png").read_bytes()
        assert report.size == keywords.get("size", 256)
        assert report.faces == (16000 if keywords else report.faces) and report.faces > 0


def test_thumbnail_failures(sources, tmp_path, put):
    bare = sample(tmp_path / "bare.vrmesh", "--no-preview")
    not_mesh = put("bad.vrmesh", b"nothing here")
    taken = put("taken.png", b"older")
    cases = [
        (bare, tmp_path / "a.png", {}, vrmesh.ConvertError, "bare.vrmesh: the file has no preview to draw "
         "(geometry=True draws the whole mesh)"),
        (not_mesh, tmp_path / "a.png", {}, vrmesh.ConvertError, "bad.vrmesh: not a mesh file (bad magic)"),
        (sources / "torus.vrmesh", taken, {}, vrmesh.ConvertError, "taken.png: already exists"),
        (sources / "torus.vrmesh", tmp_path / "a.jpg", {}, ValueError, "the picture must be a .png file"),
        (sources / "torus.vrmesh", tmp_path / "a.png", {"size": 0}, ValueError, "size: 0 is not a count from 1"),
        (sources / "torus.vrmesh", tmp_path / "a.png", {"geometry": "yes"}, TypeError, "geometry must be a bool"),
    ]
    for src, png, keywords, kind, text in cases:
        with pytest.raises(kind) as caught:
            vrmesh.thumbnail(src, png, **keywords)
        assert text in str(caught.value), caught.value
    assert sorted(os.listdir(tmp_path)) == ["bad.vrmesh", "bare.vrmesh", "taken.png"]
    assert (tmp_path / "taken.png").read_bytes() == b"older"


def test_progress_is_told_and_its_exception_raised(sources, tmp_path):
    seen = []
    vrmesh.convert(sources / "torus.ply", tmp_path / "a.vrmesh", progress=lambda *a: seen.append(a))
    stages = [stage for stage, _, _ in seen]
    assert stages[0] == "reading" and "writing voxels" in stages
    assert all(0 <= done <= total for _, done, total in seen)

    drawn = []
    vrmesh.thumbnail(tmp_path / "a.vrmesh", tmp_path / "a.png", progress=lambda *a: drawn.append(a))
    assert drawn and {stage for stage, _, _ in drawn} == {"drawing"} and drawn[-1][1] == drawn[-1][2]

    calls = []

    def refuse(stage, done, total):
        calls.append(stage)
        raise KeyError("stop")

    with pytest.raises(KeyError, match="stop"):
        vrmesh.convert(tmp_path / "a.vrmesh", tmp_path / "a.obj", progress=refuse)
    assert calls == ["reading voxels"]
    assert (tmp_path / "a.obj").stat().st_size > 0  # the work ran to its end


@pytest.fixture
def slow_source(tmp_path):
    """A mesh file whose export takes a while after its first progress report."""
    return sample(tmp_path / "big.vrmesh", "--voxels", "40", "--faces-per-voxel", "20000")


def test_a_conversion_lets_other_threads_run_and_convert(slow_source, sources, tmp_path):
    """Python may switch threads only when one of them lets the lock go: with a switch interval
    far longer than the test, the main thread runs while thread A converts only if the converter
    released the lock, and its own conversion overlaps A's."""
    started, finished, overlaps = threading.Event(), threading.Event(), []
    errors = []

    def first_report(stage, done, total):
        started.set()

    def convert_in_a():
        try:
            vrmesh.convert(slow_source, tmp_path / "a.ply", progress=first_report)
        except Exception as e:  # noqa: BLE001 - handed to the main thread
            errors.append(e)
        finally:
            finished.set()

    def beside_a(stage, done, total):
        overlaps.append(started.is_set() and not finished.is_set())

    old = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        a = threading.Thread(target=convert_in_a)
        a.start()
        assert started.wait(timeout=120)
        a_was_inside = not finished.is_set()
        vrmesh.convert(sources / "torus.ply", tmp_path / "b.vrmesh", progress=beside_a)
    finally:
        sys.setswitchinterval(old)
    a.join(timeout=300)
    assert not a.is_alive() and errors == []
    assert a_was_inside and overlaps and overlaps[0]
    assert (tmp_path / "a.ply").stat().st_size > 0


def test_up_and_scale_as_the_command_takes_them(tmp_path, put):
    """A Y-up OBJ is turned Z up by default, kept with up="z", scaled by scale; the report says which."""
    obj = put("tri.obj", b"v 0 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n")
    turned = vrmesh.convert(obj, tmp_path / "turned.vrmesh")
    assert turned.up == "up: Y (OBJ's custom), turned to Z" and turned.unit == ""
    kept = vrmesh.convert(obj, tmp_path / "kept.vrmesh", up="z", scale=4)
    assert kept.up == "up: Z (--up)"
    with vrmesh.open(tmp_path / "turned.vrmesh") as f:
        assert sorted(map(tuple, f.voxels[0].channel(0).tolist())) == [(0, 0, 0), (0, -0.0, 2), (1, 0, 0)]
    with vrmesh.open(tmp_path / "kept.vrmesh") as f:
        assert sorted(map(tuple, f.voxels[0].channel(0).tolist())) == [(0, 0, 0), (0, 8, 0), (4, 0, 0)]
    assert pickle.loads(pickle.dumps(turned)).up == turned.up
    for keywords in ({"up": "x"}, {"up": 1}, {"scale": 0}, {"scale": -1.0}, {"scale": float("nan")}):
        with pytest.raises(ValueError):
            vrmesh.convert(obj, tmp_path / "refused.vrmesh", **keywords)
    with pytest.raises(TypeError):
        vrmesh.convert(obj, tmp_path / "refused.vrmesh", scale="2")
    assert not (tmp_path / "refused.vrmesh").exists()
