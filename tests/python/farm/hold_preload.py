"""Preloaded into the farm tests' Dask workers: the job of a source named placed.ply converts and
then holds its result back, the one of late.ply holds and then converts, until a file `.release`
appears beside the source (at most two minutes); `.held` there says a job holds, `.done` that it
ended. So a test can stop the farm while a worker's output is placed but not reported, or before
a worker places its output."""

import json
import os
import time

import vrmesh._vrmesh as native

# Dask may import a preload more than once in a process: wrap the library's function only once.
_run = getattr(native, "_unheld_batch_run", native._batch_run)
native._unheld_batch_run = _run


def _held_run(job, threads=0):
    source = json.loads(job)["input"]
    name = os.path.basename(source)
    if name not in ("placed.ply", "late.ply"):
        return _run(job, threads)
    folder = os.path.dirname(source)
    result = _run(job, threads) if name == "placed.ply" else None
    open(os.path.join(folder, ".held"), "w").close()
    end = time.monotonic() + 120
    while not os.path.exists(os.path.join(folder, ".release")) and time.monotonic() < end:
        time.sleep(0.05)
    if result is None:
        result = _run(job, threads)
    open(os.path.join(folder, ".done"), "w").close()
    return result


native._batch_run = _held_run
