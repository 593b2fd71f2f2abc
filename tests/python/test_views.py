"""Channel views: read-only windows on the reader's memory that hold their voxel and file, and
the sharing rule of the reader against writers in other processes."""

import gc
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import vrmesh
from conftest import Channel, faces, mesh_file, sample, vertices

SHARING = "the file is in use by another program (sharing violation)"


@pytest.fixture
def mesh_path(tmp_path):
    return sample(tmp_path / "views.vrmesh", "--voxels", "3", "--faces-per-voxel", "30")


def other_process(code, *args):
    """Runs Python code in another process; its exit status and standard error."""
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(code), *map(str, args)],
                          capture_output=True, text=True, timeout=60)
    return done.returncode, done.stderr


WRITE_ELSEWHERE = """
    import sys, vrmesh
    try:
        vrmesh.write(sys.argv[1], [])
    except vrmesh.MeshFileError as e:
        sys.exit("refused: " + e.reason)
"""


def test_views_outlive_their_file_object(mesh_path):
    f = vrmesh.open(mesh_path)
    voxel = f.voxels[1]
    held = {k: voxel.channel(k) for k in (0, 1, 6)}
    names = voxel.channel(7)
    part = held[0][5:9]  # a view of a view holds through its base
    copies = {k: np.array(a) for k, a in held.items()}
    want_part = np.array(part)
    f.close()
    del f, voxel
    gc.collect()
    # Reading freed memory here would be caught by the sanitizer of the debug build.
    for k, a in held.items():
        assert np.array_equal(a, copies[k])
    assert np.array_equal(part, want_part)
    assert names == ["Torus_Band_0", "Torus_Band_1", "Torus_Band_2"]


def test_views_are_read_only(mesh_path):
    with vrmesh.open(mesh_path) as f:
        v = f.voxels[0].channel(0)
        with pytest.raises(ValueError):
            v[0, 0] = 1.0
        with pytest.raises(ValueError):
            v.flags.writeable = True


def test_each_view_holds_its_voxel_until_the_last_goes(mesh_path):
    with vrmesh.open(mesh_path) as f:
        a, b = f.voxels[0].channel(0), f.voxels[0].channel(1)
        c = f.voxels[2].channel(0)
        assert f.live_views == 3
        del a
        assert f.live_views == 2
        # mesh() takes and lets go of its own holds, the views' voxels stay loaded
        f.mesh()
        assert f.live_views == 2 and np.array_equal(b, f.voxels[0].channel(1))
        del b, c
        gc.collect()
        assert f.live_views == 0
        # the channel list loads the voxel for the moment only
        assert f.voxels[0].channels == (0, 1, 6, 7) and f.live_views == 0


def test_a_view_keeps_the_file_open_after_close(mesh_path):
    before = open(mesh_path, "rb").read()
    with vrmesh.open(mesh_path) as f:
        view = f.voxels[0].channel(0)
    assert f.closed and f.live_views == 1
    status, err = other_process(WRITE_ELSEWHERE, mesh_path)
    assert status != 0 and f"refused: cannot open for writing: {SHARING}" in err
    assert open(mesh_path, "rb").read() == before
    del view
    gc.collect()
    assert f.live_views == 0
    assert other_process(WRITE_ELSEWHERE, mesh_path) == (0, "")
    assert len(open(mesh_path, "rb").read()) == 16


def test_a_writer_in_another_process_is_refused_while_the_file_is_open(mesh_path):
    before = open(mesh_path, "rb").read()
    f = vrmesh.open(mesh_path)
    status, err = other_process(WRITE_ELSEWHERE, mesh_path)
    assert status != 0 and f"refused: cannot open for writing: {SHARING}" in err
    # other readers share the file
    assert other_process("import sys, vrmesh; assert len(vrmesh.open(sys.argv[1])) == 4", mesh_path) == (0, "")
    with pytest.raises(vrmesh.MeshFileError) as caught:
        vrmesh.write(mesh_path, [])  # this process counts as elsewhere too
    assert caught.value.reason == f"cannot open for writing: {SHARING}"
    assert open(mesh_path, "rb").read() == before
    f.close()
    assert other_process(WRITE_ELSEWHERE, mesh_path) == (0, "")


def test_a_file_held_by_a_writer_elsewhere_does_not_open(mesh_path):
    # The other process holds the file as the library's writer does: an exclusive lock on the
    # open file description.
    holder = subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent("""
            import fcntl, os, struct, sys
            fd = os.open(sys.argv[1], os.O_RDWR)
            fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0))
            print("held", flush=True)
            sys.stdin.readline()
        """), mesh_path],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        with pytest.raises(vrmesh.MeshFileError) as caught:
            vrmesh.open(mesh_path)
        assert caught.value.reason == f"cannot open: {SHARING}"
        assert str(caught.value) == f"{mesh_path}: cannot open: {SHARING}"
    finally:
        holder.communicate("done\n", timeout=30)
    with vrmesh.open(mesh_path) as f:
        assert len(f) == 4


def test_a_closed_file_refuses_every_read(mesh_path):
    f = vrmesh.open(mesh_path)
    voxel = f.voxels[0]
    voxels = f.voxels
    f.close()
    f.close()  # twice is harmless
    for call in (lambda: len(f), lambda: f.voxels, f.mesh, lambda: voxel.channel(0), lambda: voxel.channels,
                 lambda: voxels[0], lambda: f.__enter__()):
        with pytest.raises(ValueError, match="closed file"):
            call()
    # what the table said stays readable
    assert voxel.flags == 1 and voxel.is_geometry and len(voxel.bbox) == 2


def test_indexing_is_a_sequences(mesh_path):
    with vrmesh.open(mesh_path) as f:
        assert len(f) == len(f.voxels) == 4
        assert f.voxels[-1].index == 3 and f.voxels[-4].index == 0
        for bad in (4, -5, 2**40):
            with pytest.raises(IndexError):
                f.voxels[bad]
        with pytest.raises(TypeError):
            f.voxels["0"]
        assert [v.is_preview for v in f.voxels] == [False, False, False, True]
        with pytest.raises(KeyError):
            f.voxels[0].channel(2)


def test_channel_layouts_and_damaged_channels(put):
    path = put("layouts.vrmesh", mesh_file([
        (1, [vertices((1, 2, 3)), Channel(0, 12, 1, bytes(12)), Channel(9, 5, 2, b"abcdeABCDE"), faces()]),
        (1, [Channel(0, 8, 2, bytes(16)), Channel(1, 12, -3), Channel(9, -1, 2), Channel(5, -7, 0)]),
    ]))
    with vrmesh.open(path) as f:
        good, bad = f.voxels
        assert good.channels == (0, 1, 9)
        raw = good.channel(9)
        assert raw.dtype == np.uint8 and raw.shape == (2, 5) and bytes(raw[1]) == b"ABCDE"
        assert good.channel(1).shape == (0, 3) and good.channel(1).dtype == np.uint32
        assert bad.channel(5).shape == (0, 0)
        for channel_id, reason in (
            (0, "voxel 1, channel 0 (vertices): element size 8, expected 12"),
            (1, "voxel 1, channel 1 (faces): element count -3 is negative"),
            (9, "voxel 1, channel 9: element size -1 is not positive"),
        ):
            with pytest.raises(vrmesh.MeshFileError) as caught:
                bad.channel(channel_id)
            assert (caught.value.path, caught.value.reason) == (path, reason)
        # a refused channel leaves no hold behind
        assert f.live_views == 1
        del raw
        assert f.live_views == 0


def test_threads_share_one_file(mesh_path):
    with vrmesh.open(mesh_path) as f:
        want = [np.array(v.channel(0)) for v in f.voxels]
        failures = []

        def read():
            try:
                for _ in range(30):
                    for k, v in enumerate(f.voxels):
                        if not np.array_equal(v.channel(0), want[k]):
                            failures.append(k)
                    f.mesh()
            except Exception as e:  # noqa: BLE001 - reported below
                failures.append(e)

        threads = [threading.Thread(target=read) for _ in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert failures == [] and f.live_views == 0
