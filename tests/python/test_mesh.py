"""f.mesh() against the plug-in's own import of the same files (maxhost, ImportAsMesh): the
same arrays for every file it accepts, the same reason for every file it refuses."""

import struct

import numpy as np
import pytest

import vrmesh
from conftest import (
    Channel,
    block,
    face_info,
    faces,
    failed_to_load,
    mesh_file,
    names,
    plugin_import,
    sample,
    vertices,
)

P = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)]
Q = [(5, 5, 5), (6, 5, 5), (5, 6, 5)]


def tail_block_file(content, cut=None):
    """One geometry voxel whose block lies after the table, optionally cut after `cut` bytes."""
    data = block(content) if isinstance(content, list) else content
    if cut is not None:
        data = data[:cut]
    table = struct.pack("<IQ6fI", 1, 12 + 40, 0, 0, 0, 0, 0, 0, 1)
    return struct.pack("<IQ", 0x79617276, 12) + table + data


ACCEPTED = {
    "two voxels, a preview between": mesh_file(
        [
            (1, [vertices(*P), faces((0, 1, 2), (1, 3, 2))]),
            (2, [vertices((9, 9, 9)), faces((0, 0, 0))]),
            (1, [vertices(*Q), faces((0, 1, 2)), face_info((4, 7, 1))]),
        ]
    ),
    "material ids past 1000 and 16 bits": mesh_file(
        [
            (
                1,
                [
                    vertices(*P),
                    faces(*[(0, 1, 2)] * 6),
                    face_info((1, 0, 0), (2, 0, 0), (4, 0, 2), (8, 0, 999), (16, 0, 1000), (32, 0, 65536 + 3)),
                ],
            )
        ]
    ),
    "face info without faces lands on the last voxel's": mesh_file(
        [
            (1, [vertices(*P), faces((0, 1, 2), (1, 2, 3))]),
            (1, [face_info((9, 0, 5), (10, 0, 6), (11, 0, 7))]),
        ]
    ),
    "faces without vertices use the last voxel's": mesh_file(
        [
            (1, [vertices(*P)]),
            (1, [vertices(*Q)]),
            (1, [faces((2, 1, 0))]),
        ]
    ),
    "face info shorter than the faces": mesh_file(
        [(1, [vertices(*P), faces((0, 1, 2), (1, 2, 3), (0, 2, 3)), face_info((3, 0, 1))])]
    ),
    "channels stored out of order, flags 3": mesh_file(
        [(3, [face_info((1, 0, 2)), names("a", "b", "c"), faces((0, 1, 2)), vertices(*P)])]
    ),
    "no geometry voxel": mesh_file([(2, [vertices(*P), faces((0, 1, 2))]), (0, [vertices(*Q)])]),
    "non-finite and negative-zero vertices": mesh_file(
        [(1, [vertices((float("inf"), -0.0, 1e-45), (-float("inf"), 3.4e38, -1.5)), faces((0, 1, 0))])]
    ),
    "a voxel without channels": mesh_file([(1, []), (1, [vertices(*Q), faces((0, 1, 2))])]),
}

REFUSED = {
    "face corner beyond the voxel's vertices": (
        mesh_file([(1, [vertices(*P), faces((0, 1, 2))]), (1, [vertices(*Q), faces((0, 1, 3))])]),
        "voxel 1, channel 1 (faces): face 0 refers to vertex 3 of 3",
    ),
    "vertex element size 8": (
        mesh_file([(1, [Channel(0, 8, 2, bytes(16)), faces((0, 1, 0))])]),
        "voxel 0, channel 0 (vertices): element size 8, expected 12",
    ),
    "negative face count": (
        mesh_file([(1, [vertices(*P), Channel(1, 12, -2)])]),
        "voxel 0, channel 1 (faces): element count -2 is negative",
    ),
    "name fields of 100 bytes": (
        mesh_file([(1, [vertices(*P), Channel(7, 100, 1, bytes(100))])]),
        "voxel 0, channel 7 (material names): element size 100, expected 260",
    ),
    "vertex data cut short by the end of the file": (
        tail_block_file([vertices(*P), faces((0, 1, 2))], cut=4 + 32 + 20),
        "voxel 0, channel 0 (vertices): its data could not be read",
    ),
    "block past the end of the file": (
        struct.pack("<IQ", 0x79617276, 12) + struct.pack("<IQ6fI", 1, 4096, 0, 0, 0, 0, 0, 0, 1),
        "voxel 0: its block at 4096 lies past the end of the file (52 bytes)",
    ),
    "headers cut short": (
        tail_block_file([vertices(*P), faces((0, 1, 2))], cut=4 + 20),
        "voxel 0: its 2 channel headers run past the end of the file",
    ),
    "two entries naming one block": (
        mesh_file([(1, [vertices(*P), faces((0, 1, 2), (1, 3, 2))]), (1, 12)]),
        "voxels 0 and 1 share the block at offset 12",
    ),
    "bad magic": (b"VRAY" + bytes(12), "not a mesh file (bad magic)"),
    "table cut short": (mesh_file([(1, [vertices(*P)]), (1, [vertices(*Q)])])[:-5], "voxel table cut short at voxel 1 of 2"),
}


def written_file(path):
    """Voxels with and without face info and names, random smoothing groups and ids (some
    past 1000 and 16 bits), and a preview, written by the module."""
    rng = np.random.default_rng(11)
    voxels = []
    for n, m, info, named in ((6, 9, True, True), (4, 3, False, False), (7, 12, True, False), (3, 2, True, True)):
        voxel = {"vertices": rng.normal(size=(n, 3)).astype(np.float32),
                 "faces": rng.integers(0, n, size=(m, 3)).astype(np.uint32)}
        if info:
            ids = rng.choice([0, 1, 2, 5, 999, 1000, 70000], size=m)
            voxel["face_info"] = np.stack([rng.integers(0, 2**32, m), np.full(m, 7), ids], 1).astype(np.uint32)
        if named:
            voxel["material_names"] = [f"mat {k}" for k in range(8)]
        voxels.append(voxel)
    preview = {"vertices": np.ones((3, 3), np.float32), "faces": np.array([[0, 1, 2]], np.uint32)}
    vrmesh.write(path, voxels, preview=preview)
    return str(path)


CORRUPTED = 24


def corrupted(data):
    """Damaged copies of a sample: bytes overwritten in the voxel table (block offsets, flags),
    in the first block's headers or anywhere in the file; one copy cut short."""
    rng = np.random.default_rng(5)
    table = struct.unpack_from("<Q", data, 4)[0] + 4
    regions = [(table, len(data)), (12, 12 + 4 + 16 * 4), (12, len(data))]
    out = [data[: len(data) // 2]]
    for k in range(1, CORRUPTED):
        copy = bytearray(data)
        start, end = regions[k % 3]
        for _ in range(int(rng.integers(1, 4))):
            copy[int(rng.integers(start, end))] = int(rng.integers(0, 256))
        out.append(bytes(copy))
    return out


def python_mesh(path):
    with vrmesh.open(path) as f:
        return f.mesh()


@pytest.fixture(scope="module")
def imported(tmp_path_factory):
    """Every file of this module, and what the plug-in made of each, in one maxhost run."""
    work = tmp_path_factory.mktemp("agreement")
    files = {}
    for options in (["--voxels", "3", "--faces-per-voxel", "40", "--materials", "3"],
                    ["--voxels", "1", "--faces-per-voxel", "2", "--no-preview", "--materials", "1"],
                    ["--voxels", "5", "--faces-per-voxel", "7", "--materials", "12"]):
        name = "sample" + "".join(options).replace("-", "_") + ".vrmesh"
        files["sample " + " ".join(options)] = sample(work / name, *options)
    files["written by vrmesh.write"] = written_file(work / "written.vrmesh")
    for k, data in enumerate(corrupted(open(files["sample --voxels 3 --faces-per-voxel 40 --materials 3"], "rb").read())):
        path = work / f"corrupted{k}.vrmesh"
        path.write_bytes(data)
        files[f"corrupted {k}"] = str(path)
    for k, (case, data) in enumerate(list(ACCEPTED.items()) + [(c, d) for c, (d, _) in REFUSED.items()]):
        path = work / f"case{k}.vrmesh"
        path.write_bytes(data)
        files[case] = str(path)
    results = plugin_import(list(files.values()), work / "host")
    return {case: (path, result) for (case, path), result in zip(files.items(), results)}


def assert_same_mesh(ours, theirs):
    verts, face_rows, ids, groups, _ = ours
    want_verts, want_faces, want_ids, want_groups = theirs
    assert verts.dtype == np.float32 and verts.shape == want_verts.shape
    # Bit for bit: compare the words, so -0.0 and infinities count too.
    assert np.array_equal(verts.view(np.uint32), want_verts.view(np.uint32))
    assert face_rows.dtype == np.uint32 and np.array_equal(face_rows, want_faces)
    assert ids.dtype == np.uint16 and np.array_equal(ids, want_ids)
    assert groups.dtype == np.uint32 and np.array_equal(groups, want_groups)


@pytest.mark.parametrize(
    "case",
    [c for c in ACCEPTED]
    + ["written by vrmesh.write",
       "sample --voxels 3 --faces-per-voxel 40 --materials 3",
       "sample --voxels 1 --faces-per-voxel 2 --no-preview --materials 1",
       "sample --voxels 5 --faces-per-voxel 7 --materials 12"],
)
def test_accepted_files_give_the_plugins_mesh(imported, case):
    path, plugin = imported[case]
    assert plugin.ok, plugin.message
    ours = python_mesh(path)
    assert_same_mesh(ours, plugin.mesh)
    for array in ours[:4]:
        assert array.flags.owndata and array.flags.writeable and array.base is None


@pytest.mark.parametrize("case", list(REFUSED))
def test_refused_files_give_the_plugins_reason(imported, case):
    path, plugin = imported[case]
    _, reason = REFUSED[case]
    assert not plugin.ok
    assert plugin.message == failed_to_load(path, reason)
    with pytest.raises(vrmesh.MeshFileError) as caught:
        python_mesh(path)
    assert caught.value.reason == reason
    assert caught.value.path == path
    assert str(caught.value) == f"{path}: {reason}"


@pytest.mark.parametrize(
    "voxels, want",
    [
        # Names of the last geometry voxel with a name channel, as many as ids seen by then.
        ([(1, [vertices(*P), faces((0, 1, 2), (0, 2, 3)), face_info((0, 0, 0), (0, 0, 1)), names("a", "b", "c")]),
          (1, [vertices(*Q), faces((0, 1, 2), (0, 1, 2)), face_info((0, 0, 2), (0, 0, 3))])], ["a", "b"]),
        ([(1, [vertices(*P), faces((0, 1, 2)), face_info((0, 0, 0)), names("old")]),
          (1, [vertices(*Q), faces((0, 1, 2)), face_info((0, 0, 1)), names("x", "y", "z")])], ["x", "y"]),
        # Names are counted when their voxel is processed: before any id was seen, none.
        ([(1, [vertices(*P), faces((0, 1, 2)), names("a")]),
          (1, [vertices(*Q), faces((0, 1, 2)), face_info((0, 0, 0))])], []),
        # Fewer names held than ids seen: those held; preview names are never read.
        ([(1, [vertices(*P), faces((0, 1, 2), (0, 1, 3)), face_info((0, 0, 0), (0, 0, 7)), names("only")]),
          (2, [names("preview")])], ["only"]),
        # A field without its terminating zero gives its first 259 bytes.
        ([(1, [vertices(*P), faces((0, 1, 2)), face_info((0, 0, 0)), Channel(7, 260, 1, b"n" * 260)])], ["n" * 259]),
        ([(1, [vertices(*P), faces((0, 1, 2)), face_info((0, 0, 0)), names("Stahl gebürstet")])], ["Stahl gebürstet"]),
        ([(1, [vertices(*P)])], []),
    ],
)
def test_material_names_follow_the_plugins_rules(put, voxels, want):
    assert python_mesh(put("names.vrmesh", mesh_file(voxels)))[4] == want


def test_mesh_is_repeatable_and_leaves_the_file_open(put):
    path = put("twice.vrmesh", ACCEPTED["two voxels, a preview between"])
    with vrmesh.open(path) as f:
        first, second = f.mesh(), f.mesh()
        assert len(f) == 3 and not f.closed
    for a, b in zip(first[:4], second[:4]):
        assert np.array_equal(a, b) and a.ctypes.data != b.ctypes.data
    assert first[1].tolist() == [[0, 1, 2], [1, 3, 2], [4, 5, 6]]
    assert first[2].tolist() == [0, 0, 1] and first[3].tolist() == [0, 0, 4]


def test_the_large_sample_assembles_in_one_piece(tmp_path):
    path = sample(tmp_path / "big.vrmesh", "--voxels", "4", "--faces-per-voxel", "20000")
    v, f, ids, groups, material_names = python_mesh(path)
    assert f.shape == (80000, 3) and f.max() < len(v)
    assert set(np.unique(ids)) == {0, 1, 2} and set(np.unique(groups)) == {1}
    assert material_names == ["Torus_Band_0", "Torus_Band_1", "Torus_Band_2"]


@pytest.mark.parametrize("k", range(CORRUPTED))
def test_corrupted_files_get_the_plugins_verdict(imported, k):
    path, plugin = imported[f"corrupted {k}"]
    if plugin.ok:
        assert_same_mesh(python_mesh(path), plugin.mesh)
    else:
        with pytest.raises(vrmesh.MeshFileError) as caught:
            python_mesh(path)
        assert plugin.message == failed_to_load(path, caught.value.reason)
