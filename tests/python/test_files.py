"""vrmesh.open, vrmesh.write and vrmesh.verify: round trips, refusals with their reasons, and
damaged files as the library's own tests make them."""

import os
import struct
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest

import vrmesh
from conftest import Channel, face_info, faces, mesh_file, names, run_vrmesh, sample, vertices

F4 = np.float32
U4 = np.uint32


def random_voxels():
    rng = np.random.default_rng(7)
    out = []
    for n, m in ((5, 4), (9, 11), (3, 1)):
        v = rng.normal(size=(n, 3)).astype(F4)
        f = rng.integers(0, n, size=(m, 3)).astype(U4)
        info = np.stack([rng.integers(0, 2**32, m), np.full(m, 7), rng.integers(0, 5, m)], axis=1).astype(U4)
        out.append({"vertices": v, "faces": f, "face_info": info, "material_names": [f"m{k}" for k in range(5)]})
    return out


def test_write_then_open_gives_every_array_back(tmp_path):
    path = tmp_path / "round.vrmesh"
    voxels = random_voxels()
    voxels[1].pop("face_info")
    voxels[2].pop("material_names")
    preview = {"vertices": np.array([[-1, -2, -3], [4, 5, 6]], F4), "faces": np.array([[0, 1, 1]], U4)}
    vrmesh.write(path, voxels, preview=preview)
    assert vrmesh.verify(path) == (True, [])
    with vrmesh.open(path) as f:
        assert len(f) == 4 and len(f.voxels) == 4
        for given, voxel in zip(voxels, f.voxels):
            assert voxel.flags == 1 and voxel.is_geometry and not voxel.is_preview
            lo, hi = given["vertices"].min(axis=0), given["vertices"].max(axis=0)
            assert voxel.bbox == (tuple(map(float, lo)), tuple(map(float, hi)))
            want_ids = (0, 1) + ((6,) if "face_info" in given else ()) + ((7,) if "material_names" in given else ())
            assert voxel.channels == want_ids
            v = voxel.channel(0)
            assert v.dtype == F4 and v.shape == given["vertices"].shape
            assert np.array_equal(v.view(U4), given["vertices"].view(U4))
            assert voxel.channel(1).dtype == U4 and np.array_equal(voxel.channel(1), given["faces"])
            if "face_info" in given:
                assert np.array_equal(voxel.channel(6), given["face_info"])
            if "material_names" in given:
                assert voxel.channel(7) == given["material_names"]
        last = f.voxels[-1]
        assert last.flags == 2 and last.is_preview and not last.is_geometry
        assert last.bbox == ((-1.0, -2.0, -3.0), (4.0, 5.0, 6.0))
        assert [v.index for v in f.voxels] == [0, 1, 2, 3]


def test_written_files_match_the_sample_tool_byte_for_byte(tmp_path):
    # The tool's sample read back and written again through the module gives the same bytes.
    original = sample(tmp_path / "s.vrmesh", "--voxels", "3", "--faces-per-voxel", "10")
    with vrmesh.open(original) as f:
        def as_dict(voxel):
            d = {"vertices": np.array(voxel.channel(0)), "faces": np.array(voxel.channel(1))}
            if 6 in voxel.channels:
                d["face_info"] = np.array(voxel.channel(6))
            if 7 in voxel.channels:
                d["material_names"] = voxel.channel(7)
            return d
        geometry = [as_dict(v) for v in f.voxels if v.is_geometry]
        preview = [as_dict(v) for v in f.voxels if v.is_preview]
    copy = tmp_path / "copy.vrmesh"
    vrmesh.write(copy, geometry, preview=preview[0])
    assert copy.read_bytes() == open(original, "rb").read()


@pytest.mark.parametrize(
    "voxels, size",
    [([], 16), ([{"vertices": np.zeros((0, 3), F4), "faces": np.zeros((0, 3), U4)}], 16 + 4 + 32 + 8 + 36)],
)
def test_empty_inputs_make_small_whole_files(tmp_path, voxels, size):
    path = tmp_path / "empty.vrmesh"
    vrmesh.write(str(path), voxels)
    data = path.read_bytes()
    assert len(data) == size and data[:4] == b"vray"
    with vrmesh.open(path) as f:
        assert len(f) == len(voxels)
        if voxels:
            lo, hi = float(F4(1e20)), float(F4(-1e20))
            assert f.voxels[0].bbox == ((lo, lo, lo), (hi, hi, hi))
            mesh = f.mesh()
            assert mesh[0].shape == (0, 3) and mesh[1].shape == (0, 3) and mesh[2].shape == (0,)


def test_nan_vertices_do_not_widen_the_box(tmp_path):
    path = tmp_path / "nan.vrmesh"
    v = np.array([[np.nan, 1, 2], [3, np.nan, -4], [-5, 6, np.inf]], F4)
    vrmesh.write(path, [{"vertices": v, "faces": np.zeros((0, 3), U4)}])
    with vrmesh.open(path) as f:
        assert f.voxels[0].bbox == ((-5.0, 1.0, -4.0), (3.0, 6.0, float("inf")))
        assert np.array_equal(f.voxels[0].channel(0).view(U4), v.view(U4))


def test_names_round_trip_in_utf8(tmp_path):
    path = tmp_path / "names.vrmesh"
    given = ["Stahl gebürstet", "x" * 259, "", "木材"]
    vrmesh.write(path, [{"vertices": np.zeros((1, 3), F4), "faces": np.zeros((0, 3), U4), "material_names": given}])
    with vrmesh.open(path) as f:
        assert f.voxels[0].channel(7) == given


V = np.zeros((3, 3), F4)
T = np.array([[0, 1, 2]], U4)


MISSING = object()


def voxel(**changes):
    """A sound voxel dict with keys changed, added, or dropped (given as MISSING)."""
    d = {"vertices": V, "faces": T}
    d.update(changes)
    return {k: v for k, v in d.items() if v is not MISSING}


REFUSED_WRITES = [
    ([voxel(vertices=V.astype(np.float64))], TypeError, "voxels[0]['vertices'] must have dtype float32, not float64"),
    ([voxel(faces=T.astype(F4))], TypeError, "voxels[0]['faces'] must have dtype uint32, not float32"),
    ([voxel(faces=T.astype(np.int32))], TypeError, "voxels[0]['faces'] must have dtype uint32, not int32"),
    ([voxel(), voxel(face_info=T.astype(np.uint64))], TypeError, "voxels[1]['face_info'] must have dtype uint32"),
    ([voxel(vertices=V.astype(">f4"))], TypeError, "voxels[0]['vertices'] must have dtype float32, not >f4"),
    ([voxel(vertices=V.tolist())], TypeError, "voxels[0]['vertices'] must be a numpy.ndarray of float32, not list"),
    ([voxel(vertices=V[:, :2])], ValueError, "voxels[0]['vertices'] must have shape (n, 3), not (3, 2)"),
    ([voxel(faces=T.ravel())], ValueError, "voxels[0]['faces'] must have shape (n, 3), not (3,)"),
    ([voxel(faces=np.array([[0, 1, 3]], U4))], ValueError, "voxels[0]['faces']: face 0 refers to vertex 3 of 3"),
    ([voxel(face_info=np.zeros((2, 3), U4))], ValueError, "voxels[0]['face_info'] has 2 rows for 1 faces"),
    ([voxel(material_names="abc")], TypeError, "voxels[0]['material_names'] must be a list of str, not str"),
    ([voxel(material_names=["a", 3])], TypeError, "voxels[0]['material_names'][1] must be str, not int"),
    ([voxel(material_names=["é" * 130])], ValueError, "voxels[0]['material_names'][0] is 260 bytes long"),
    ([voxel(material_names=["a\0b"])], ValueError, "voxels[0]['material_names'][0] holds a zero character"),
    ([voxel(faces=MISSING)], ValueError, "voxels[0]: missing key 'faces'"),
    ([voxel(face_infos=T)], ValueError, "voxels[0]: unknown key 'face_infos'"),
    ([voxel(), "not a dict"], TypeError, "voxels[1] must be a dict, not str"),
    ({"vertices": V, "faces": T}, TypeError, "voxels must be a list of dicts, not dict"),
]


@pytest.mark.parametrize("voxels, error, text", REFUSED_WRITES)
def test_refused_writes_name_the_argument_and_touch_no_file(tmp_path, voxels, error, text):
    fresh, existing = tmp_path / "fresh.vrmesh", tmp_path / "existing.vrmesh"
    existing.write_bytes(b"keep me")
    for target in (fresh, existing):
        with pytest.raises(error) as caught:
            vrmesh.write(target, voxels)
        assert str(caught.value).startswith(text)
    assert not fresh.exists()
    assert existing.read_bytes() == b"keep me"


def test_a_bad_preview_is_named_as_the_preview(tmp_path):
    with pytest.raises(TypeError, match=r"^preview\['vertices'\] must have dtype float32"):
        vrmesh.write(tmp_path / "p.vrmesh", [voxel()], preview=voxel(vertices=V.astype(np.float16)))
    assert not (tmp_path / "p.vrmesh").exists()


@pytest.mark.parametrize(
    "path, error, text",
    [
        (3, TypeError, "path must be str, bytes or os.PathLike, not int"),
        ("a\0b.vrmesh", ValueError, "path: embedded null byte"),
    ],
)
def test_bad_paths_are_refused_before_anything_happens(path, error, text):
    for call in (vrmesh.open, vrmesh.verify, lambda p: vrmesh.write(p, [])):
        with pytest.raises(error, match="^" + text.replace("(", r"\(").replace(")", r"\)") + "$"):
            call(path)


def test_write_reasons_come_from_the_system(tmp_path):
    folder = tmp_path / "folder.vrmesh"
    folder.mkdir()
    long_name = str(tmp_path / ("n" * 300))
    missing = str(tmp_path / "no" / "such" / "dir.vrmesh")
    for path, reason in (
        (missing, "cannot open for writing: no such file or directory"),
        (str(folder), "cannot open for writing: is a directory"),
        (long_name, "file name too long (260 characters or more)"),
    ):
        with pytest.raises(vrmesh.MeshFileError) as caught:
            vrmesh.write(path, [voxel()])
        assert (caught.value.path, caught.value.reason) == (path, reason)
        assert str(caught.value) == f"{path}: {reason}"


# Damaged files, as the library's open tests and the tool's damaged-file tests make them.
def header(table_offset):
    return struct.pack("<IQ", 0x79617276, table_offset)


def table_of_entries(count, whole, last_without_flags):
    out = header(12) + struct.pack("<I", count)
    for k in range(whole):
        entry = struct.pack("<Q6fI", 0, 0, 0, 0, 1, 1, 1, 1)
        out += entry[:-4] if last_without_flags and k == whole - 1 else entry
    return out


OPEN_REFUSALS = [
    (b"", "header cut short"),
    (b"vra", "header cut short"),
    (b"ab", "not a mesh file (bad magic)"),
    (b"VRAY\x0c" + bytes(11), "not a mesh file (bad magic)"),
    (struct.pack("<II", 0x79617276, 12), "header cut short"),
    (header(12), "voxel table cut short at the voxel count"),
    (header(12) + b"\0\0", "voxel table cut short at the voxel count"),
    (header(17) + bytes(4), "table offset 17 beyond the file (16 bytes)"),
    (header(2**63) + bytes(4), "table offset 9223372036854775808 beyond the file (16 bytes)"),
    (table_of_entries(2, 2, True), "voxel table cut short at voxel 1 of 2"),
    (table_of_entries(5, 3, False), "voxel table cut short at voxel 3 of 5"),
    (table_of_entries(0xFFFFFFFF, 1, False), "voxel table cut short at voxel 1 of 4294967295"),
    (header(0), "voxel table cut short at voxel 0 of 2036429430"),
]


@pytest.mark.parametrize("data, reason", OPEN_REFUSALS)
def test_damaged_files_are_refused_with_the_librarys_reason(put, data, reason):
    path = put("damaged.vrmesh", data)
    with pytest.raises(vrmesh.MeshFileError) as caught:
        vrmesh.open(path)
    assert (caught.value.path, caught.value.reason) == (path, reason)
    # verify gives the same verdict as the command, and so does the command itself.
    assert vrmesh.verify(path) == (False, [reason])
    done = run_vrmesh("verify", path)
    assert (done.returncode, done.stderr) == (1, f"vrmesh: {path}: {reason}\n")
    # A refused file is closed again: it can be written at once.
    vrmesh.write(path, [])


def test_files_that_open_whole_open(put):
    for data, count in ((header(12) + bytes(4), 0), (header(12) + bytes(4) + b"trailing junk", 0),
                        (table_of_entries(2, 2, False), 2)):
        with vrmesh.open(put("whole.vrmesh", data)) as f:
            assert len(f) == count


P = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]


def two_voxels():
    return [
        [vertices(*P), faces((0, 1, 2)), names("a", "b")],
        [vertices(*P), face_info((1, 2, 3)), faces((0, 1, 2))],
    ]


def flipped(voxel, channel, in_checksum):
    voxels = two_voxels()
    c = voxels[voxel][channel]
    if in_checksum:
        c.stored = c.sum() ^ 0x100
    else:
        c.stored = c.sum()
        data = bytearray(c.data)
        data[len(data) // 2] ^= 0x20
        c.data = bytes(data)
    return mesh_file([(1, v) for v in voxels])


VERIFY_CASES = [
    (flipped(0, 0, False), "voxel 0 channel 0: checksum mismatch (stored 0x"),
    (flipped(0, 2, False), "voxel 0 channel 7: checksum mismatch (stored 0x"),
    (flipped(0, 1, True), "voxel 0 channel 1: checksum mismatch (stored 0x"),
    (flipped(1, 1, False), "voxel 1 channel 6: checksum mismatch (stored 0x"),
    (mesh_file([(1, [vertices(*P), Channel(3, -4, 2)])]), "voxel 0 channel 3: invalid size (-4 x 2)"),
    (mesh_file([(1, [Channel(4, 0x10000, 0x10000)])]), "voxel 0 channel 4: invalid size (65536 x 65536)"),
    (mesh_file([(1, 1 << 30)]), "voxel 0: block lies past the end of the file"),
    (mesh_file([(1, [vertices(*P)]), (1, 2**64 - 1)]), "voxel 1: block lies past the end of the file"),
]


@pytest.mark.parametrize("data, start", VERIFY_CASES)
def test_verify_names_the_first_fault_as_the_command_does(put, data, start):
    path = put("faulty.vrmesh", data)
    ok, problems = vrmesh.verify(path)
    assert not ok and len(problems) == 1 and problems[0].startswith(start), problems
    done = run_vrmesh("verify", path)
    assert (done.returncode, done.stderr) == (1, f"vrmesh: {path}: {problems[0]}\n")


def test_sound_files_verify(put, tmp_path):
    for data in (mesh_file([]), mesh_file([(1, [])]), mesh_file([(1, two_voxels()[0][::-1])]),
                 mesh_file([(1, [Channel(41, 0, 5), Channel(40, 3, 3, b"abcdefghi")])])):
        assert vrmesh.verify(put("sound.vrmesh", data)) == (True, [])
    assert vrmesh.verify(sample(tmp_path / "s.vrmesh")) == (True, [])


def test_verify_raises_for_a_file_it_cannot_read(tmp_path):
    missing = str(tmp_path / "missing.vrmesh")
    with pytest.raises(vrmesh.MeshFileError) as caught:
        vrmesh.verify(missing)
    assert caught.value.reason == "cannot open: no such file or directory"


def test_paths_come_as_str_bytes_or_path_and_errors_show_them_decoded(tmp_path):
    odd = os.fsencode(str(tmp_path)) + b"/caf\xe9 \xff.vrmesh"  # not UTF-8: passed through as bytes
    vrmesh.write(odd, [voxel()])
    assert os.path.exists(odd)
    shown = os.fsdecode(odd)
    for given in (odd, shown, Path(shown)):
        with vrmesh.open(given) as f:
            assert len(f) == 1 and f.path == shown
        assert vrmesh.verify(given) == (True, [])
    missing = Path(tmp_path / "missing.vrmesh")
    with pytest.raises(vrmesh.MeshFileError) as caught:
        vrmesh.open(missing)
    assert caught.value.path == str(missing)
    assert str(caught.value) == f"{missing}: cannot open: no such file or directory"
    assert isinstance(caught.value, Exception) and not isinstance(caught.value, (OSError, ValueError))


def test_a_name_part_too_long_for_the_system_gets_the_systems_reason():
    path = "n" * 256  # under the library's limit, over the system's for one part of a name
    with pytest.raises(vrmesh.MeshFileError) as caught:
        vrmesh.write(path, [])
    assert caught.value.reason == "cannot open for writing: file name too long"


def test_a_save_that_fails_on_the_way_says_why_and_leaves_no_file(tmp_path):
    # Another process whose files may not grow past 1000 bytes: the writes after that fail.
    path = tmp_path / "big.vrmesh"
    code = """
        import resource, signal, sys
        import numpy as np, vrmesh
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
        v = np.zeros((500, 3), np.float32)
        try:
            vrmesh.write(sys.argv[1], [{"vertices": v, "faces": np.zeros((0, 3), np.uint32)}])
        except vrmesh.MeshFileError as e:
            sys.exit(e.reason)
    """
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(code), str(path)], capture_output=True, text=True)
    assert (done.returncode, done.stderr.strip()) == (1, "write error: file too large")
    assert not path.exists()


def test_arrays_that_are_not_contiguous_are_written_by_value(tmp_path):
    wide = np.arange(60, dtype=F4).reshape(10, 6)
    v = wide[:, ::2]  # every other column: strided
    f = np.asfortranarray(np.array([[0, 1, 2], [9, 8, 7], [3, 3, 3]], U4))
    path = tmp_path / "strided.vrmesh"
    vrmesh.write(path, [{"vertices": v, "faces": f, "face_info": f[::-1]}])
    with vrmesh.open(path) as mesh_file_:
        voxel = mesh_file_.voxels[0]
        assert np.array_equal(voxel.channel(0), v)
        assert np.array_equal(voxel.channel(1), f)
        assert np.array_equal(voxel.channel(6), f[::-1])
