#!/usr/bin/env python3
"""tools/train/datagen_run.sh resubmit on a one-node Slurm cluster that this
script starts and stops: munged, slurmctld and slurmd in a temporary folder,
on two free ports of the loopback address. The job array makes the same
shards and manifests as a local run of the same seeds, honours the throttle
and the sbatch options, and a resubmission continues after the last
complete shard rather than playing it again; status, record and verify read
the folder it made.

  tests/tools/slurm_datagen.py --datagen build/datagen --openings DIR [--sbin /usr/sbin]"""
import argparse
import ctypes
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from datagen_remake import FAILURES, RUN_SCRIPT, SEEDS, check, run_script, wait_for_shards  # noqa: E402

NODES, GAMES_PER_SHARD = 300, 2
JOB_SECONDS = 180
PARTITION = "datagen"


def run_env(folder, binary, openings, shards):
    """Writes the run.env that datagen_run.sh start would, for SEEDS."""
    os.makedirs(folder)
    with open(os.path.join(folder, "run.env"), "w") as f:
        f.write(f"BIN={binary}\nCOMMIT=test\nFIRST_SEED={SEEDS[0]}\nPROCESSES={len(SEEDS)}\nSHARDS={shards}\n"
                f"NODES={NODES}\nGAMES_PER_SHARD={GAMES_PER_SHARD}\nOPENINGS={openings}\nNETWORK=\nHASH=2\n")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def die_with_parent():
    """Run in each daemon before it starts: the kernel stops it should this script be killed."""
    ctypes.CDLL(None, use_errno=True).prctl(1, int(signal.SIGTERM))  # PR_SET_PDEATHSIG


class Cluster:
    """munged, slurmctld and slurmd in the foreground, as children of this script, under folder."""

    def __init__(self, folder, sbin):
        self.folder = folder
        self.daemons = []
        self.host = socket.gethostname().split(".")[0]
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("SLURM_", "SBATCH_"))}
        self.env["SLURM_CONF"] = self.path("slurm.conf")
        self.env["PATH"] = sbin + os.pathsep + self.env.get("PATH", "")

    def path(self, name):
        return os.path.join(self.folder, name)

    def write_config(self):
        # munged wants its socket's folder open to all and its key readable by its owner alone.
        os.chmod(self.folder, 0o711)
        for sub in ("munge", "state", "spool"):
            os.mkdir(self.path(sub), 0o755)
        with open(self.path("munge/munge.key"), "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(self.path("munge/munge.key"), 0o400)
        cpus = len(os.sched_getaffinity(0))
        with open(self.path("slurm.conf"), "w") as f:
            f.write(f"""ClusterName=datagen-test
SlurmctldHost={self.host}(127.0.0.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={self.path("munge/munge.socket")}
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
StateSaveLocation={self.path("state")}
SlurmdSpoolDir={self.path("spool")}
SlurmctldPidFile={self.path("slurmctld.pid")}
SlurmdPidFile={self.path("slurmd.pid")}
SlurmctldLogFile={self.path("slurmctld.log")}
SlurmdLogFile={self.path("slurmd.log")}
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
NodeName={self.host} NodeAddr=127.0.0.1 CPUs={cpus} State=UNKNOWN
PartitionName={PARTITION} Nodes={self.host} Default=YES MaxTime=INFINITE State=UP
""")

    def start(self):
        """True once the node is idle; the daemons bind to the address the host name resolves to."""
        address = socket.gethostbyname(self.host)
        if not address.startswith("127."):
            check(False, f"the host name {self.host} resolves to {address}, not a loopback address")
            return False
        self.write_config()
        munge = ["munged", "-F", "--key-file", self.path("munge/munge.key"), "--socket", self.path("munge/munge.socket"),
                 "--pid-file", self.path("munged.pid"), "--seed-file", self.path("munged.seed"),
                 "--log-file", self.path("munged.log")]
        for name, command in (("munged", munge), ("slurmctld", ["slurmctld", "-D", "-f", self.path("slurm.conf")]),
                              ("slurmd", ["slurmd", "-D", "-f", self.path("slurm.conf")])):
            with open(self.path(f"{name}.out"), "w") as out:
                self.daemons.append(subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=self.env,
                                                     stdin=subprocess.DEVNULL, preexec_fn=die_with_parent))
            if name == "munged" and not self.wait_for(lambda: os.path.exists(self.path("munge/munge.socket")), 10):
                return False
        return self.wait_for(lambda: self.run("sinfo", "-h", "-o", "%T").stdout.strip() == "idle", 30)

    def wait_for(self, condition, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if any(daemon.poll() is not None for daemon in self.daemons):
                return False
            if condition():
                return True
            time.sleep(0.3)
        return False

    def run(self, *command, extra_env=None):
        return subprocess.run(command, capture_output=True, text=True, timeout=60,
                              env={**self.env, **(extra_env or {})})

    def tasks(self, job):
        """One line of scontrol's for each task of the job array."""
        return self.run("scontrol", "-o", "show", "job", job).stdout.splitlines()

    def wait_for_job(self, job):
        return self.wait_for(lambda: self.run("squeue", "-h", "-j", job).stdout.strip() == "", JOB_SECONDS)

    def stop(self):
        """Cancels every job and stops the daemons, however far start went."""
        if self.daemons:
            try:
                self.run("scancel", "--user", "root")
                self.wait_for(lambda: self.run("squeue", "-h").stdout.strip() == "", 30)
            except subprocess.TimeoutExpired:
                pass
        for daemon in reversed(self.daemons):
            daemon.terminate()
            try:
                daemon.wait(15)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait(5)
        # What is left of the runs (a local datagen, a task whose step went wrong) names this folder.
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if self.folder.encode() in f.read() and int(pid) != os.getpid():
                        os.kill(int(pid), signal.SIGKILL)
            except OSError:
                continue

    def show_logs(self):
        for name in ("munged.log", "slurmctld.log", "slurmd.log", "slurmctld.out", "slurmd.out"):
            if os.path.exists(self.path(name)):
                with open(self.path(name)) as f:
                    print(f"--- {name}, last lines:\n" + "".join(f.readlines()[-15:]), end="")


def shard_files(folder):
    """{(seed, shard name): bytes} of every complete shard under folder."""
    shards = {}
    for seed in SEEDS:
        seed_folder = os.path.join(folder, f"seed-{seed}")
        for name in sorted(os.listdir(seed_folder)):
            if name.endswith(".tstd"):
                with open(os.path.join(seed_folder, name), "rb") as f:
                    shards[seed, name] = f.read()
    return shards


def manifests(folder):
    """Every seed's manifest without the seconds a shard took, the one part that varies."""
    texts = []
    for seed in SEEDS:
        with open(os.path.join(folder, f"seed-{seed}", "manifest.txt")) as f:
            texts.append(re.sub(r" seconds \S+", "", f.read()))
    return texts


def submit(cluster, *args, throttle=None):
    """datagen_run.sh resubmit ARGS: (its output, the job's id or None)."""
    result = cluster.run("sh", RUN_SCRIPT, "resubmit", *args, extra_env={"THROTTLE": str(throttle)} if throttle else None)
    found = re.match(r"job (\d+):", result.stdout)
    return result.stdout.strip() + result.stderr.strip(), found.group(1) if found else None


def check_job(cluster, job):
    """The job's tasks, once they ended: each ran to completion."""
    ended = cluster.wait_for_job(job)
    tasks = cluster.tasks(job)
    states = [re.findall(r"(?:ArrayTaskId|JobState|ExitCode)=\S+", task) for task in tasks]
    check(ended and len(tasks) == len(SEEDS)
          and all("JobState=COMPLETED" in task and "ExitCode=0:0" in task for task in tasks),
          f"job {job}: every task completed within {JOB_SECONDS} s: {states}")


def generate(o, tmp, cluster):
    binary = os.path.join(tmp, "bin", "datagen-test")
    os.mkdir(os.path.dirname(binary))
    shutil.copy(o.datagen, binary)

    local = os.path.join(tmp, "local")
    run_env(local, binary, o.openings, 2)
    started = run_script("resume", local)
    check(started.returncode == 0 and wait_for_shards(local, 2), "the local run of two seeds completes its shards")

    if not cluster.start():
        check(False, "the one-node cluster starts and its node is idle")
        return
    print(f"ok: the one-node cluster is up: {cluster.run('sinfo', '-h').stdout.strip()}")

    farm = os.path.join(tmp, "farm")
    run_env(farm, binary, o.openings, 1)
    output, job = submit(cluster, farm, "--time=10", f"--partition={PARTITION}", "--job-name=first", throttle=1)
    settings = cluster.tasks(job) if job else []
    check(job and settings and all("ArrayTaskThrottle=1" in task and "TimeLimit=00:10:00" in task
                                   and f"Partition={PARTITION}" in task and "JobName=first" in task
                                   for task in settings),
          f"the array of one task a seed takes the throttle and the sbatch options ({output})")
    if not job:
        return
    check_job(cluster, job)
    first = os.path.join(farm, f"seed-{SEEDS[0]}", "shard-000000.tstd")
    before = os.stat(first)

    output, job = submit(cluster, farm, "2")
    check(job is not None, f"resubmit with a higher target submits the seeds again ({output})")
    if not job:
        return
    check_job(cluster, job)
    after = os.stat(first)
    check((after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns),
          "the resubmitted task continued after the complete shard: shard 0 is the file written before")
    ours, theirs = shard_files(farm), shard_files(local)
    check(len(ours) == 2 * len(SEEDS) and ours == theirs,
          f"the job array's shards are the local run's, byte for byte: {sorted(ours)}")
    check(manifests(farm) == manifests(local), "and so are its manifests, settings and checksums")

    output, job = submit(cluster, farm)
    check(job is None and "no seed to submit" in output, f"a complete run submits nothing ({output})")

    status = run_script("status", farm)
    check(status.stdout.startswith(f"{2 * len(SEEDS)} shards, {2 * len(SEEDS) * GAMES_PER_SHARD} games"),
          f"status sums the job array's manifests ({status.stdout.strip()})")
    record = os.path.join(tmp, "record")
    recorded = run_script("record", farm, record)
    verified = run_script("verify", record, local)
    check(recorded.returncode == 0 and verified.returncode == 0
          and f"{2 * len(SEEDS)} of {2 * len(SEEDS)} recorded shards as recorded, 0 more" in verified.stdout,
          f"the job array's record verifies the local run ({verified.stdout.strip()})")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--datagen", required=True)
    p.add_argument("--openings", required=True, help="folder with noob_3moves.epd and FRC_openings.epd")
    p.add_argument("--sbin", default="/usr/sbin", help="folder of slurmctld, slurmd and munged")
    o = p.parse_args()
    o.openings = os.path.abspath(o.openings)
    # A stop from outside (ctest's timeout, ^C) still cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped from outside"))
    started = time.time()
    with tempfile.TemporaryDirectory(prefix="slurm-datagen-") as tmp:
        cluster = Cluster(tmp, o.sbin)
        try:
            generate(o, tmp, cluster)
        except Exception:
            traceback.print_exc()
            check(False, "the checks ran to their end")
        finally:
            if FAILURES:
                cluster.show_logs()
            cluster.stop()
    print(f"{time.time() - started:.1f} s")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
