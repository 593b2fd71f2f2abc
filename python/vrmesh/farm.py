"""python3 -m vrmesh.farm SRC_DIR DST_DIR: a library converted on a Dask cluster, one task per file.

The rules are the batch's own (vrmesh._vrmesh's _batch_* functions over src/batch, the same as
`vrmesh convert SRC_DIR DST_DIR`): which inputs run, where their outputs go, the record that makes
reruns incremental, the JSON lines and the summary. The plan and the record live here, on the
client; a worker only runs the jobs it is given. Sources and destination must be paths that every
worker sees (the shared storage of a farm).
"""

import argparse
import os
import signal
import socket
import sys
import time
import urllib.parse

from . import _vrmesh as native

PROG = "python3 -m vrmesh.farm"
EXIT_OK, EXIT_FAILURE, EXIT_USAGE = 0, 1, 2


class FarmError(Exception):
    """A run that cannot start: an unreachable scheduler, a source that does not exist."""


def run_job(job, sharing):
    """The task: one job of the plan (its text), on a worker, with the command's rule for its
    conversion threads: its host's cores over the conversions the host runs at once, up to eight,
    more towards the end when fewer jobs are left than the host has slots. `sharing` holds
    "fixed" (--threads, or 0), "hosts" ({host: (cores, slots)}), "slots" (the cluster's) and
    "left" (the jobs out or waiting when this one was sent)."""
    try:
        threads = sharing.get("fixed", 0)
        if not threads:
            from distributed import get_worker

            host = urllib.parse.urlsplit(get_worker().address).hostname
            cores, slots = sharing["hosts"].get(host, (os.cpu_count() or 1, 1))
            share = -(-sharing["left"] * slots // max(1, sharing["slots"]))  # this host's part, rounded up
            threads = max(1, min(8, cores // max(1, min(slots, share))))
        return native._batch_run(job, threads)
    except Exception as e:  # noqa: BLE001 - the job's failure, not the task's
        # A result rather than an error: the job fails with its reason, the way every other does.
        return native._batch_failed(job, f"the worker could not run it: {type(e).__name__}: {e}")


def _count(text):
    try:
        value = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a count") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"'{text}' is not a count from 1")
    return value


def _scale(text):
    try:
        value = float(text)
    except ValueError:
        value = float("nan")
    if not (0 < value < float("inf")):
        raise argparse.ArgumentTypeError(f"'{text}' is not a positive number")
    return value


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog=PROG,
        description="Convert a library of mesh files on a Dask cluster, one task per file, with the "
        "rules of `vrmesh convert SRC_DIR DST_DIR`.",
    )
    parser.add_argument("source", metavar="SRC_DIR")
    parser.add_argument("destination", metavar="DST_DIR")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="tcp://HOST:PORT", help="a running Dask scheduler")
    where.add_argument("--workers", type=_count, metavar="N",
                       help="a local cluster of N worker processes (default: the machine's cores)")
    parser.add_argument("--connect-timeout", type=float, default=10.0, metavar="S",
                        help="seconds to reach the scheduler (default 10)")
    parser.add_argument("--threads", type=_count, metavar="N",
                        help="each conversion's own threads (default: a host's cores shared by its workers)")
    parser.add_argument("--faces-per-voxel", type=_count, metavar="N")
    parser.add_argument("--preview-faces", type=_count, metavar="N")
    parser.add_argument("--preview", action="store_true", help="out of .vrmesh: the preview voxel")
    parser.add_argument("--up", choices=("y", "z"), help="the sources' up axis, in place of their formats'")
    parser.add_argument("--scale", type=_scale, metavar="F", help="every position multiplied by F (default 1)")
    parser.add_argument("--ext", metavar="LIST", help="input extensions, comma-separated (obj,ply)")
    parser.add_argument("--to", choices=("obj", "ply", "gltf", "glb"), help="what .vrmesh inputs become")
    parser.add_argument("--force", action="store_true", help="convert files that are up to date too")
    parser.add_argument("--thumbnails", action="store_true", help="NAME.png beside each .vrmesh output")
    parser.add_argument("--sheet", action="store_true", help="a contact sheet of DST_DIR at the end")
    parser.add_argument("--json", action="store_true", help="one JSON object a line per file on stdout")
    parser.add_argument("--quiet", action="store_true", help="no progress line")
    return parser.parse_args(argv)


def _options(args):
    options = {"force": args.force, "preview": args.preview}
    if args.faces_per_voxel is not None:
        options["faces_per_voxel"] = args.faces_per_voxel
    if args.preview_faces is not None:
        options["preview_faces"] = args.preview_faces
    if args.up:
        options["up"] = args.up
    if args.scale is not None:
        options["scale"] = args.scale
    if args.ext:
        options["extensions"] = [e.strip().lstrip(".").lower() for e in args.ext.split(",") if e.strip()]
    if args.to:
        options["to"] = args.to
    if args.thumbnails:
        options["thumbnail_size"] = 256
    return options


def check_scheduler(address, timeout):
    """Fails at once, with the reason, when nothing answers at a tcp:// address."""
    parts = urllib.parse.urlsplit(address if "://" in address else "tcp://" + address)
    if parts.scheme != "tcp":
        return
    try:
        port = parts.port
    except ValueError:
        port = None
    if not parts.hostname or port is None:
        raise FarmError(f"{address}: not a scheduler address (tcp://HOST:PORT)")
    try:
        with socket.create_connection((parts.hostname, port), timeout=timeout):
            pass
    except OSError as e:
        why = e.strerror or str(e) or type(e).__name__
        raise FarmError(f"cannot reach the scheduler at {address}: {why.lower()}") from None


def _connect(args):
    """(client, cluster or None)."""
    import dask
    from distributed import Client, LocalCluster

    if args.scheduler:
        try:
            client = Client(args.scheduler, timeout=args.connect_timeout, set_as_default=False)
        except OSError as e:
            raise FarmError(f"cannot reach the scheduler at {args.scheduler}: {e}") from None
        try:
            client.wait_for_workers(1, timeout=args.connect_timeout)
        except TimeoutError:
            client.close()
            raise FarmError(f"the scheduler at {args.scheduler} has no workers "
                            f"(none came in {args.connect_timeout:g} s)") from None
        return client, None
    workers = args.workers or os.cpu_count() or 1
    # Dask sets MALLOC_TRIM_THRESHOLD_ in its workers, which turns off glibc's own threshold for
    # mapping big blocks: every buffer of a conversion would then come as fresh pages, and the
    # conversion takes about a fifth longer. A conversion frees what it took when it ends.
    environ = dict(dask.config.get("distributed.nanny.pre-spawn-environ", {}))
    environ.pop("MALLOC_TRIM_THRESHOLD_", None)
    # One conversion per worker process, on this machine only, without the dashboard. The workers
    # come from a fork server that has imported Dask once, rather than each importing it anew.
    settings = {"distributed.nanny.pre-spawn-environ": environ,
                "distributed.worker.multiprocessing-method": "forkserver"}
    with dask.config.set(settings):
        # The scheduler's HTTP server (health, metrics) on a free port of 127.0.0.1.
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                               scheduler_port=0, dashboard_address=None,
                               scheduler_kwargs={"dashboard_address": "127.0.0.1:0"})
    return Client(cluster, set_as_default=False), cluster


def _hosts(client):
    """{host: (cores, worker threads)} of the cluster's workers."""
    slots, cores = {}, {}
    for address, info in client.scheduler_info().get("workers", {}).items():
        host = urllib.parse.urlsplit(address).hostname
        slots[host] = slots.get(host, 0) + int(info.get("nthreads", 1))
    for address, count in client.run(os.cpu_count).items():
        cores[urllib.parse.urlsplit(address).hostname] = count or 1
    return {host: (cores.get(host, 1), count) for host, count in slots.items()}


class Progress:
    """The command's progress line on a terminal (batch/ProgressLine), at most five a second."""

    def __init__(self, total, enabled):
        self.total, self.enabled, self.shown = total, enabled, False
        self.start, self.last = time.monotonic(), 0.0
        self.bytes_done = self.bytes_to_do = 0

    def show(self, done, failed, current):
        now = time.monotonic()
        if not self.enabled or now - self.last < 0.2:
            return
        self.last = now
        line = native._batch_progress_line(done, self.total, failed, current, now - self.start, self.bytes_done,
                                           self.bytes_to_do)
        sys.stderr.write("\r\033[K" + line)
        sys.stderr.flush()
        self.shown = True

    def clear(self):
        if self.shown:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()
            self.shown = False


def _task_failure(error):
    from distributed import KilledWorker

    if isinstance(error, KilledWorker):
        return ("the conversion ended the worker process on every try (Dask's "
                "distributed.scheduler.allowed-failures)")
    return f"the task failed: {type(error).__name__}: {error}"


def run(args):
    try:
        from distributed import as_completed
    except ImportError:
        raise FarmError("Dask is not installed (Debian's python3-distributed)") from None

    started = time.monotonic()
    out = sys.stdout
    talk = sys.stderr if args.json else sys.stdout
    source = os.path.abspath(args.source)
    destination = os.path.abspath(args.destination)
    if not os.path.exists(source):
        raise FarmError(f"{args.source}: cannot open: no such file or directory")
    if args.scheduler:
        check_scheduler(args.scheduler, args.connect_timeout)
    try:
        jobs, orphans, destination = native._batch_plan([source], destination, _options(args))
    except ValueError as e:
        raise FarmError(str(e)) from None
    record = native._BatchRun(destination, orphans)
    progress = Progress(len(jobs), not args.quiet and sys.stderr.isatty())
    done = 0

    def finish(result):
        nonlocal done
        line, status, record_error = record.add(result)
        done += 1
        if record_error:
            progress.clear()
            print(f"vrmesh: {record_error}", file=sys.stderr)
        if args.json:
            out.write(line + "\n")
            out.flush()
        return status

    waiting = []
    for job in jobs:
        if job["runs"]:
            waiting.append(job)
            progress.bytes_to_do += job["size"]
        else:
            finish(native._batch_run(job["text"]))

    interrupted, not_run, unfinished = False, 0, []
    if waiting:
        client, cluster = _connect(args)
        try:
            hosts = _hosts(client)
            # Biggest first, so that the long ones are not last; taken from the end.
            queue = sorted(waiting, key=lambda j: j["memory"])
            running = {}
            completed = as_completed([], loop=client.loop)

            def top_up():
                # As many tasks out as the cluster runs at once, so that each worker holds only
                # the one it works on: a worker that dies takes no bystander's try with it.
                slots = max(1, sum(client.nthreads().values()))
                while queue and len(running) < slots:
                    job = queue.pop()
                    # The output is the batch's from here on, as the command claims it before a
                    # job runs: one placed but never reported (the run stopped, or a remote
                    # worker that ends its task after that) is converted again next time.
                    claim_error = record.claim(job["text"])
                    if claim_error:
                        progress.clear()
                        print(f"vrmesh: {claim_error}", file=sys.stderr)
                    sharing = {"fixed": args.threads or 0, "hosts": hosts, "slots": slots,
                               "left": len(running) + 1 + len(queue)}
                    future = client.submit(run_job, job["text"], sharing, pure=False,
                                           key="vrmesh-" + job["relative"] + "-" + os.urandom(4).hex())
                    running[future] = job
                    completed.add(future)

            try:
                top_up()
                for future in completed:
                    job = running.pop(future)
                    if future.status == "finished":
                        result = future.result()
                    elif future.status == "cancelled":
                        result = native._batch_failed(job["text"], "the task was cancelled on the cluster")
                    else:
                        result = native._batch_failed(job["text"], _task_failure(future.exception()))
                    progress.bytes_done += job["size"]
                    finish(result)
                    progress.show(done, record.failed, job["relative"])
                    top_up()
            except KeyboardInterrupt:
                interrupted, not_run = True, len(running) + len(queue)
                unfinished = list(running.values())
                client.cancel(list(running), force=True)
        finally:
            progress.clear()
            client.close()
            if cluster is not None:
                cluster.close()
        # Whatever a worker killed on the way left beside its output: no task of the run is left.
        for job in waiting:
            native._batch_remove_pending(job["output"])
            native._batch_remove_pending(job["thumbnail"])
    progress.clear()

    if args.sheet and not interrupted:
        page, cards, sheet_error = native._batch_sheet(destination, 256 if args.thumbnails else 0)
        if sheet_error:
            print(f"vrmesh: {page}: {sheet_error}", file=sys.stderr)
            record.add_failure()
        else:
            talk.write(f"wrote {page}: {cards} cards\n")
    text, record_error = record.finish(interrupted, not_run, time.monotonic() - started)
    if record_error:
        print(f"vrmesh: {record_error}", file=sys.stderr)
    # The compaction keeps only outputs that exist; a task still running on a remote worker may
    # place its output later, so its claim is made again.
    for job in unfinished:
        claim_error = record.claim(job["text"])
        if claim_error:
            print(f"vrmesh: {claim_error}", file=sys.stderr)
            break
    talk.write(text)
    talk.flush()
    if interrupted:
        return 128 + (_stop_signal or signal.SIGINT)
    return EXIT_FAILURE if record.failed else EXIT_OK


_stop_signal = 0


def _stop(number, frame):
    global _stop_signal
    _stop_signal = number
    raise KeyboardInterrupt


def main(argv=None):
    args = _arguments(argv)
    # SIGTERM stops the run as Ctrl-C does: what is done stays recorded, the rest is not run.
    signal.signal(signal.SIGTERM, _stop)
    try:
        return run(args)
    except FarmError as e:
        print(f"vrmesh.farm: {e}", file=sys.stderr)
        return EXIT_FAILURE
    except KeyboardInterrupt:
        # Stopped before any task ran (the plan, the cluster's start): nothing to record.
        print("vrmesh.farm: interrupted", file=sys.stderr)
        return 128 + (_stop_signal or signal.SIGINT)


if __name__ == "__main__":
    sys.exit(main())
