"""Read, write and convert V-Ray proxy mesh files (.vrmesh) with NumPy arrays.

The compiled part is vrmesh._vrmesh; vrmesh.farm converts a library on a Dask cluster.
"""

from ._vrmesh import *  # noqa: F401,F403
from ._vrmesh import __version__  # noqa: F401
