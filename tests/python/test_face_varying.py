"""Normals and texture coordinates: f.uv_sets(), f.uvs(k), f.normals() joined as f.mesh() joins
faces, views where one voxel holds them, refusals naming voxel and channel, and vrmesh.write."""

import threading

import numpy as np
import pytest

import vrmesh
from conftest import Channel, faces, mesh_file, vertices

QUAD = dict(
    vertices=np.array([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], np.float32),
    faces=np.array([(0, 1, 2), (0, 2, 3)], np.uint32),
)
TRI = dict(vertices=np.array([(5, 5, 5), (6, 5, 5), (5, 6, 5)], np.float32), faces=np.array([(0, 1, 2)], np.uint32))


def pair(values, corners):
    return np.array(values, np.float32), np.array(corners, np.uint32)


def corner_values(values, corner_faces):
    """Each face's three values, as the faces index them."""
    return values[corner_faces]


def test_sets_and_normals_join_over_voxels_row_for_row_with_mesh(tmp_path):
    path = str(tmp_path / "two.vrmesh")
    quad_uv = pair([(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2), (0, 2, 3)])
    quad_uv1 = pair([(0.5, 0.25)], [(0, 0, 0), (0, 0, 0)])
    tri_uv = pair([(0.1, 0.2), (0.3, 0.4), (0.5, 0.6)], [(2, 1, 0)])
    tri_n = pair([(0, 0, 1)], [(0, 0, 0)])
    vrmesh.write(path, [dict(QUAD, uvs=[quad_uv, quad_uv1]), dict(TRI, uvs=[tri_uv], normals=tri_n)],
                 preview=dict(TRI))
    with vrmesh.open(path) as f:
        assert f.voxels[0].channels == (0, 1, 8, 9, 10, 11)
        assert f.voxels[2].channels == (0, 1)
        assert f.uv_sets() == (0, 1)
        mesh_faces = f.mesh()[1]
        values, uv_faces = f.uvs(0)
        assert values.dtype == np.float32 and values.shape == (7, 2)
        assert uv_faces.dtype == np.uint32 and uv_faces.shape == (len(mesh_faces), 3)
        expected = np.concatenate([corner_values(*quad_uv), corner_values(*tri_uv)])
        np.testing.assert_array_equal(corner_values(values, uv_faces), expected)
        # Set 1 and the normals: the voxel without them points at one zero value, added last.
        values1, faces1 = f.uvs(1)
        np.testing.assert_array_equal(values1, [(0.5, 0.25), (0, 0)])
        np.testing.assert_array_equal(faces1, [(0, 0, 0), (0, 0, 0), (1, 1, 1)])
        normals, normal_faces = f.normals()
        np.testing.assert_array_equal(normals, [(0, 0, 1), (0, 0, 0)])
        np.testing.assert_array_equal(normal_faces, [(1, 1, 1), (1, 1, 1), (0, 0, 0)])
        with pytest.raises(KeyError, match="no texture-coordinate set 2"):
            f.uvs(2)
        with pytest.raises(IndexError):
            f.uvs(8)


def test_one_voxel_gives_views_of_its_channels(tmp_path):
    path = str(tmp_path / "one.vrmesh")
    uv = pair([(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2), (0, 2, 3)])
    vrmesh.write(path, [dict(QUAD, uvs=[uv])])
    f = vrmesh.open(path)
    values, uv_faces = f.uvs(0)
    assert f.live_views == 2
    assert not values.flags.writeable and not uv_faces.flags.writeable
    np.testing.assert_array_equal(values, uv[0])
    np.testing.assert_array_equal(uv_faces, uv[1])
    assert f.normals() is None
    f.close()
    # The views keep the file open and readable.
    np.testing.assert_array_equal(values, uv[0])
    del values, uv_faces


def test_mesh_is_the_same_with_or_without_them(tmp_path):
    plain, extra = str(tmp_path / "plain.vrmesh"), str(tmp_path / "extra.vrmesh")
    vrmesh.write(plain, [QUAD, TRI])
    uv = pair([(0, 0)], [(0, 0, 0), (0, 0, 0)])
    vrmesh.write(extra, [dict(QUAD, uvs=[uv], normals=pair([(0, 0, 1)], [(0, 0, 0)] * 2)), TRI])
    with vrmesh.open(plain) as a, vrmesh.open(extra) as b:
        for x, y in zip(a.mesh(), b.mesh()):
            np.testing.assert_array_equal(x, y)
        assert a.uv_sets() == () and a.normals() is None


def test_mesh_leaves_every_other_read_whole(tmp_path):
    """f.mesh() has the reader load only the channels it assembles: views held across it, taken
    after it and taken by other threads while it runs still hold all their data."""
    path = str(tmp_path / "pairs.vrmesh")
    rng = np.random.default_rng(7)
    voxels = []
    for _ in range(4):
        n = 30000
        xyz = rng.random((n, 3), np.float32)
        tris = rng.integers(0, n, (n, 3), dtype=np.uint32)
        voxels.append(dict(vertices=xyz, faces=tris, normals=(xyz, tris), uvs=[(xyz[:, :2].copy(), tris)]))
    vrmesh.write(path, voxels)
    with vrmesh.open(path) as f:
        held = f.voxels[0].channel(8)  # raw rows: two float32 each
        want = f.mesh()
        np.testing.assert_array_equal(held.view(np.float32), voxels[0]["uvs"][0][0])
        np.testing.assert_array_equal(f.voxels[1].channel(2).view(np.float32), voxels[1]["vertices"])
        failures = []

        def assemble():
            for _ in range(40):
                if not all(np.array_equal(a, b) for a, b in zip(f.mesh()[:4], want[:4])):
                    failures.append("mesh")

        def read_pairs():
            for _ in range(40):
                for k, v in enumerate(f.voxels):
                    if not np.array_equal(v.channel(8).view(np.float32), voxels[k]["uvs"][0][0]):
                        failures.append(k)
                if f.normals()[0].shape != (4 * 30000, 3):
                    failures.append("normals")

        def run(work):
            try:
                work()
            except Exception as e:  # noqa: BLE001 - reported below
                failures.append(e)

        threads = [threading.Thread(target=run, args=(w,)) for w in (assemble, read_pairs, assemble, read_pairs)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert failures == []
        del held
        assert f.live_views == 0


UV_VALUES = Channel(8, 8, 2, np.zeros((2, 2), "<f4").tobytes())


def corners(channel_id, *rows_):
    return Channel(channel_id, 12, len(rows_), np.asarray(rows_, "<u4").reshape(-1, 3).tobytes())


@pytest.mark.parametrize(
    "extra, reason",
    [
        ([UV_VALUES, corners(9, (0, 1, 2))], "voxel 1 channel 9: face 0 refers to value 2 of 2 (channel 8)"),
        ([UV_VALUES, corners(9, (0, 1, 1), (0, 0, 0))], "voxel 1 channel 9: 2 faces, channel 1 has 1"),
        ([Channel(8, 12, 1, bytes(12)), corners(9, (0, 0, 0))], "voxel 1 channel 8: element size 12, expected 8"),
        ([corners(9, (0, 0, 0))], "voxel 1 channel 9: corners without their values (channel 8)"),
    ],
)
def test_a_pair_that_does_not_fit_is_refused_naming_voxel_and_channel(put, extra, reason):
    good = [vertices((0, 0, 0), (1, 0, 0), (0, 1, 0)), faces((0, 1, 2))]
    path = put("broken.vrmesh", mesh_file([(1, good + [UV_VALUES, corners(9, (0, 1, 1))]), (1, good + extra)]))
    with vrmesh.open(path) as f:
        with pytest.raises(vrmesh.MeshFileError) as e:
            f.uvs(0)
        assert e.value.reason == reason
        # The plug-in's assembly does not read them.
        assert len(f.mesh()[1]) == 2
    assert vrmesh.verify(path) == (False, [reason])


@pytest.mark.parametrize(
    "voxel, error, match",
    [
        (dict(QUAD, uvs=[pair([(0, 0)], [(0, 0, 0)])]), ValueError, r"\['uvs'\]\[0\]\[1\] has 1 rows for 2 faces"),
        (dict(QUAD, uvs=[pair([(0, 0)], [(0, 0, 0), (0, 1, 0)])]), ValueError,
         r"\['uvs'\]\[0\]\[1\]: face 1 refers to value 1 of 1"),
        (dict(QUAD, normals=pair([(0, 0)], [(0, 0, 0)] * 2)), ValueError, r"\['normals'\]\[0\] must have shape \(n, 3\)"),
        (dict(QUAD, normals=(np.zeros((1, 3)), np.zeros((2, 3), np.uint32))), TypeError, "dtype float32"),
        (dict(QUAD, uvs=pair([(0, 0)], [(0, 0, 0)] * 2)), TypeError, r"\['uvs'\]\[0\] must be a tuple"),
        (dict(QUAD, uvs=[pair([(0, 0)], [(0, 0, 0)] * 2)] * 9), ValueError, "9 sets; at most 8 fit"),
    ],
)
def test_write_refuses_pairs_that_do_not_fit_before_touching_the_file(tmp_path, voxel, error, match):
    path = tmp_path / "refused.vrmesh"
    with pytest.raises(error, match=match):
        vrmesh.write(str(path), [voxel])
    assert not path.exists()
