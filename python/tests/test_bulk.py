# SPDX-License-Identifier: LGPL-2.1-or-later
"""python3 -m icv.bulk: a tree converted on Dask into outputs identical to icvconv's, with a
worker of the cluster killed during the run; a second run going on where the first stopped;
failures listed with file and byte offset."""

import os
import random
import signal
import subprocess
import sys
import threading
import time

import pytest

pytest.importorskip("dask")
distributed = pytest.importorskip("distributed")

from conftest import korean_prose  # noqa: E402

ICVCONV = os.environ["ICVCONV"]
FROM, TO = "UTF-8", "ISO-2022-KR"


def make_tree(root, files, seed=1):
    """`files` files of Korean prose of several sizes, in nested directories."""
    rng = random.Random(seed)
    lines = korean_prose().replace("똠", "돔").splitlines(keepends=True)
    names = []
    for i in range(files):
        name = os.path.join("d%02d" % (i % 17), "e%d" % (i % 3), "mail-%04d.txt" % i)
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(rng.choice(lines) for _ in range(rng.randint(0, 200)))
        names.append(name)
    return names


def run_bulk(*arguments):
    return subprocess.run([sys.executable, "-m", "icv.bulk", *arguments],
                          capture_output=True, text=True)


def icvconv(path, *options):
    return subprocess.run([ICVCONV, "-f", FROM, "-t", TO, *options, path], capture_output=True,
                          check=True).stdout


def leftovers(root):
    return [name for _, _, files in os.walk(root) for name in files if ".icv-partial-" in name]


class SlowTasks(distributed.WorkerPlugin):
    """Makes every task wait a little before it runs, so that the run lasts long enough for
    a worker to be killed in the middle of it."""

    def transition(self, key, start, finish, **kwargs):
        if finish == "executing":
            time.sleep(0.01)


def test_a_cluster_that_loses_a_worker_converts_every_file(tmp_path):
    source, destination = tmp_path / "src", tmp_path / "dst"
    names = make_tree(source, 1000)
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        client.register_worker_plugin(SlowTasks())
        worker_pids = client.run(os.getpid)
        killed = {}

        def kill_one_worker_midway():
            while len(killed) == 0:
                done = sum(len(files) for _, _, files in os.walk(destination))
                if done >= 100:
                    victim = sorted(worker_pids.values())[0]
                    os.kill(victim, signal.SIGKILL)
                    killed["at"] = done
                time.sleep(0.01)

        killer = threading.Thread(target=kill_one_worker_midway, daemon=True)
        killer.start()
        result = run_bulk(str(source), str(destination), "-f", FROM, "-t", TO,
                          "--scheduler", cluster.scheduler_address, "--batch-files", "2")
        killer.join(timeout=5)
    assert result.returncode == 0, result.stderr
    assert killed and killed["at"] < 900, "the worker was killed after the run, not during it"
    assert "1000 converted, 0 already up to date, 0 failed" in result.stdout
    assert leftovers(destination) == []
    for name in names:
        assert (destination / name).read_bytes() == icvconv(str(source / name)), name


def test_a_second_run_goes_on_where_the_first_stopped(tmp_path):
    source, destination = tmp_path / "src", tmp_path / "dst"
    names = make_tree(source, 30)
    first = run_bulk(str(source), str(destination), "-f", FROM, "-t", TO, "--workers", "2")
    assert first.returncode == 0 and "30 converted" in first.stdout
    assert "30/30 files" in first.stderr  # the progress bar
    # As if the first run had stopped: some outputs missing, one half-written partial file.
    for name in names[::3]:
        os.unlink(destination / name)
    partial = destination / os.path.dirname(names[1]) / ("." + "x" + ".icv-partial-0000")
    partial.write_bytes(b"half")
    second = run_bulk(str(source), str(destination), "-f", FROM, "-t", TO)
    assert second.returncode == 0
    assert "10 converted, 20 already up to date, 0 failed" in second.stdout
    assert leftovers(destination) == []
    for name in names:
        assert (destination / name).read_bytes() == icvconv(str(source / name))


def test_failures_are_listed_with_file_and_byte(tmp_path):
    source, destination = tmp_path / "src", tmp_path / "dst"
    make_tree(source, 5)
    (source / "bad.txt").write_bytes("가나".encode() + b"\xff" + "다".encode())
    (source / "lacking.txt").write_bytes("ab é".encode())
    result = run_bulk(str(source), str(destination), "-f", FROM, "-t", TO,
                      "--unmappable=stop")
    assert result.returncode == 1
    assert "5 converted, 0 already up to date, 2 failed" in result.stdout
    assert "bad.txt: byte 6: illegal input" in result.stdout
    assert "lacking.txt: byte 3: a character ISO-2022-KR lacks" in result.stdout
    assert not (destination / "bad.txt").exists() and not (destination / "lacking.txt").exists()
    usage = run_bulk(str(source), str(destination), "-f", FROM, "-t", "NO-SUCH-CODESET")
    assert usage.returncode == 2 and "NO-SUCH-CODESET" in usage.stderr


def test_the_policies_are_icvconvs(tmp_path):
    source, destination = tmp_path / "src", tmp_path / "dst"
    names = make_tree(source, 3)
    (source / "lacking.txt").write_bytes("\ufeffab é 😀 가".encode())
    options = ["--unmappable=escape=java", "--mark=keep"]
    result = run_bulk(str(source), str(destination), "-f", FROM, "-t", TO, *options)
    assert result.returncode == 0, result.stderr
    for name in names + ["lacking.txt"]:
        assert (destination / name).read_bytes() == icvconv(str(source / name), *options)
    assert b"\\u00E9" in (destination / "lacking.txt").read_bytes()
