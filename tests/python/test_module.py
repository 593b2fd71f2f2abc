"""The module as Debian's own interpreter and NumPy package load it."""

import os
import subprocess

import vrmesh

DEBIAN_PYTHON = "/usr/bin/python3"


def test_debians_python_imports_the_module_with_debians_numpy():
    keep = ("PYTHONPATH", "LD_PRELOAD", "ASAN_OPTIONS", "PATH")
    env = {k: v for k, v in os.environ.items() if k in keep}
    done = subprocess.run(
        [DEBIAN_PYTHON, "-s", "-c",
         "import numpy, vrmesh; print(numpy.__file__); print(vrmesh.__file__); print(vrmesh.__version__)"],
        capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr
    numpy_file, module_file, version = done.stdout.split("\n")[:3]
    assert numpy_file.startswith("/usr/lib/python3/dist-packages/numpy/")
    assert os.path.samefile(module_file, vrmesh.__file__)
    assert version == vrmesh.__version__ and version.count(".") == 2


def test_the_error_type_and_flags_are_the_modules():
    assert issubclass(vrmesh.MeshFileError, Exception)
    assert vrmesh.MeshFileError.__module__ == "vrmesh"
    assert (vrmesh.VOXEL_FLAG_GEOMETRY, vrmesh.VOXEL_FLAG_PREVIEW) == (1, 2)
