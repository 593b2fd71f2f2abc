"""Preloaded into the farm tests' Dask workers: the job of a source named poison.ply ends its
worker process with SIGKILL, as a fault inside a library that we cannot rule out would."""

import json
import os
import signal

import vrmesh._vrmesh as native

# Dask may import a preload more than once in a process: wrap the library's function only once.
_run = getattr(native, "_unpoisoned_batch_run", native._batch_run)
native._unpoisoned_batch_run = _run


def _poisoned_run(job, threads=0):
    if os.path.basename(json.loads(job)["input"]) == "poison.ply":
        os.kill(os.getpid(), signal.SIGKILL)
    return _run(job, threads)


native._batch_run = _poisoned_run
