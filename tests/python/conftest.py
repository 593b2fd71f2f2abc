"""Shared helpers of the vrmesh module's tests: byte-level mesh files, the vrmesh tool, and the
plug-in's own import run through maxhost."""

import os
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

import vrmesh

BIN_DIR = Path(os.environ.get("KORVANE_BIN_DIR", ""))
PLUGIN_DIR = Path(os.environ.get("KORVANE_PLUGIN_DIR", ""))
MAGIC = 0x79617276


# --- mesh files byte by byte -------------------------------------------------------------


def checksum(element_size, num_elements, channel_id, flags, extra, data):
    s = (element_size + num_elements + channel_id + flags + extra) & 0xFFFFFFFF
    size = (element_size * num_elements) & 0xFFFFFFFF
    if 0 < size < 0x80000000:
        words = size // 4
        s += sum(struct.unpack_from(f"<{words}I", data)) if words else 0
        s += sum(data[words * 4 : size])
    return s & 0xFFFFFFFF


class Channel:
    def __init__(self, channel_id, element_size, num_elements, data=b"", flags=0, extra=0, stored=None):
        self.id, self.element_size, self.num_elements = channel_id, element_size, num_elements
        self.data, self.flags, self.extra = bytes(data), flags, extra
        self.stored = stored

    def sum(self):
        if self.stored is not None:
            return self.stored
        return checksum(self.element_size, self.num_elements, self.id, self.flags, self.extra, self.data)


def rows(dtype, values):
    """Channel bytes of (n, 3) rows."""
    return np.asarray(values, dtype=dtype).reshape(-1, 3).tobytes()


def vertices(*points):
    return Channel(0, 12, len(points), rows("<f4", points))


def faces(*triangles):
    return Channel(1, 12, len(triangles), rows("<u4", triangles))


def face_info(*entries):
    return Channel(6, 12, len(entries), rows("<u4", entries))


def names(*texts):
    data = b"".join(t.encode().ljust(260, b"\0")[:260] for t in texts)
    return Channel(7, 260, len(texts), data)


def block(channels, count=None):
    out = struct.pack("<i", len(channels) if count is None else count)
    for c in channels:
        out += struct.pack("<iiHHI", c.element_size, c.num_elements, c.id, c.flags, c.extra)
    for c in channels:
        out += c.data
    for c in channels:
        out += struct.pack("<I", c.sum())
    return out


EMPTY_BOX = (1e20, 1e20, 1e20, -1e20, -1e20, -1e20)


def mesh_file(voxels):
    """voxels: (flags, block bytes or list of Channel) pairs, blocks back to back from 12.
    A block given as an int is used as the block offset itself, with no bytes."""
    body, entries = b"", []
    for flags, content in voxels:
        if isinstance(content, int):
            entries.append((content, flags))
            continue
        data = block(content) if isinstance(content, list) else content
        entries.append((12 + len(body), flags))
        body += data
    table = struct.pack("<I", len(entries))
    for offset, flags in entries:
        table += struct.pack("<Q6fI", offset, *EMPTY_BOX, flags)
    return struct.pack("<IQ", MAGIC, 12 + len(body)) + body + table


@pytest.fixture
def put(tmp_path):
    """put(name, bytes) -> path of a new file holding them."""

    def write(name, data):
        path = tmp_path / name
        path.write_bytes(data)
        return str(path)

    return write


# --- the vrmesh tool ---------------------------------------------------------------------


def run_vrmesh(*args):
    return subprocess.run([str(BIN_DIR / "vrmesh"), *map(str, args)], capture_output=True, text=True)


def sample(path, *options):
    done = run_vrmesh("sample", path, *options)
    assert done.returncode == 0, done.stderr
    return str(path)


# --- the plug-in's import through maxhost ------------------------------------------------


def script_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_scene(path):
    """Vertices and faces of the one Editable_mesh node of a saved scene."""
    verts, face_rows = [], []
    for line in Path(path).read_text().splitlines():
        words = line.split()
        if words and words[0] == "v":
            verts.append([np.float32(w) for w in words[1:4]])
        elif words and words[0] == "f":
            face_rows.append([int(w) for w in words[1:6]])
    v = np.array(verts, dtype=np.float32).reshape(-1, 3)
    f = np.array(face_rows, dtype=np.uint64).reshape(-1, 5)
    corners = f[:, :3].astype(np.uint32)
    return v, corners, (f[:, 4] >> 16).astype(np.uint16), f[:, 3].astype(np.uint32)


class PluginImport:
    def __init__(self, ok, message, mesh):
        self.ok, self.message, self.mesh = ok, message, mesh


def plugin_import(paths, work):
    """Imports each file through the utility dialog's mesh "Add" button in one maxhost run: the
    result, the message box it showed, and the node's mesh as (vertices, faces, material ids,
    groups)."""
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    lines = ["host.setViewport #perspective", "launchKorvaneUtility()"]
    for k, path in enumerate(paths):
        scene = work / f"import{k}.scene"
        lines += [
            f"host.queueOpenFile {script_string(str(path))}",
            'host.click "Korvane Utility" 1003',
            'r = (for o in objects where getUserProp o "FromVRMesh" != undefined collect o).count == 1',
            f'format "import % %\\n" {k} r',
            f"host.saveFile {script_string(str(scene))}",
            "host.resetScene()",
        ]
    script = work / "imports.ms"
    script.write_text("\n".join(lines) + "\n")
    done = subprocess.run(
        [str(BIN_DIR / "maxhost"), "--plugins", str(PLUGIN_DIR), "--scripts", str(work / "scripts"), str(script)],
        capture_output=True,
        text=True,
        timeout=240,
    )
    assert done.returncode == 0, done.stdout + done.stderr
    results = {}
    for line in done.stdout.splitlines():
        if line.startswith("import "):
            _, k, ok = line.split()
            results[int(k)] = ok == "true"
    messages = [l for l in done.stderr.splitlines() if l.startswith("[Korvane Message] ")]
    out = []
    for k, path in enumerate(paths):
        said = [m[len("[Korvane Message] ") :] for m in messages if ("\\n" + str(path) + ":") in m]
        mesh = read_scene(work / f"import{k}.scene") if results[k] else None
        out.append(PluginImport(results[k], said[0] if said else None, mesh))
    return out


def failed_to_load(path, reason):
    """The plug-in's message box text for a refused file, as maxhost prints it."""
    return f"Failed to load mesh\\n{path}: {reason}"
