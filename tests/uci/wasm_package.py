#!/usr/bin/env python3
"""The JavaScript package as a user gets it: packed from the WebAssembly
build, installed from the tarball into an empty project (no registry is
needed: it has no dependencies), then used from node through its API and
through `npx tessaryn`; the files its users look for (types, licence,
example, the engine's assets through the exports map) must be in it.

  tests/wasm_package.py build-wasm

Timeouts are generous and only detect hangs."""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading

HANG = 120  # seconds
# Subpaths of the exports map a bundler or a page asks for, and the files
# beside the entry points.
ASSETS = ["tessaryn/tessaryn.js", "tessaryn/tessaryn.wasm", "tessaryn/tessaryn-worker.js",
          "tessaryn/tessaryn.worker.js", "tessaryn/package.json"]
FILES = ["index.d.ts", "LICENSE", "example.mjs", "README.md"]
# Through the API: uci, then a search at depth 10, then the engine is ended.
API_CHECK = """
import { startTessaryn } from 'tessaryn';
const engine = startTessaryn((line) => {
  if (line === 'uciok') engine.send('go depth 10');
  if (line.startsWith('bestmove')) {
    console.log(line);
    engine.terminate();
  }
}, (message) => { console.log(`error: ${message}`); process.exit(1); });
engine.send('uci');
"""
RESOLVE_CHECK = """
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
for (const name of JSON.parse(process.argv[1])) {
  let path;
  try {
    path = fileURLToPath(import.meta.resolve(name));
  } catch (error) {
    console.log(`${name} ${error.code}`);
    continue;
  }
  console.log(`${name} ${existsSync(path) ? 'found' : 'missing'}`);
}
"""

FAILURES = []


def fail(message):
    FAILURES.append(message)
    print(f"FAIL: {message}")


def run(command, cwd, stdin=None):
    done = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, text=True, timeout=HANG)
    if done.returncode:
        raise RuntimeError(f"{' '.join(command)} exited {done.returncode}: {done.stderr.strip()[-2000:]}")
    return done.stdout


def pack_and_install(package, folder):
    """Installs the packed package into an empty project; returns the project."""
    npm = ["npm", "--cache", os.path.join(folder, "npm-cache"), "--no-audit", "--no-fund", "--offline"]
    packed = json.loads(run(npm + ["pack", "--json", "--pack-destination", folder], package))
    tarball = os.path.join(folder, packed[0]["filename"])
    project = os.path.join(folder, "project")
    os.mkdir(project)
    with open(os.path.join(project, "package.json"), "w") as out:
        json.dump({"name": "package-check", "private": True, "type": "module"}, out)
    run(npm + ["install", tarball], project)
    return project


def check_files(project):
    installed = os.path.join(project, "node_modules", "tessaryn")
    for name in FILES:
        if not os.path.isfile(os.path.join(installed, name)):
            fail(f"the package has no {name}")
    licence = os.path.join(installed, "LICENSE")
    if os.path.isfile(licence) and "GNU GENERAL PUBLIC LICENSE" not in open(licence).read(4000):
        fail("the package's LICENSE is not the GPL")
    for line in run(["node", "--input-type=module", "-e", RESOLVE_CHECK, json.dumps(ASSETS)], project).splitlines():
        if not line.endswith(" found"):
            fail(f"through the exports map: {line}")


def check_api(project):
    out = run(["node", "--input-type=module", "-e", API_CHECK], project).strip()
    if not out.startswith("bestmove "):
        fail(f"through the API: {out!r}")
    print(f"API: {out}")


def check_command(project):
    """npx tessaryn: a search piped in, its bestmove read, then quit."""
    engine = subprocess.Popen(["npx", "--offline", "--no", "tessaryn"], cwd=project, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in engine.stdout] + [lines.put(None)],
                     daemon=True).start()
    engine.stdin.write("uci\ngo depth 10\n")
    engine.stdin.flush()
    best = None
    try:
        while best is None:
            line = lines.get(timeout=HANG)
            if line is None:
                fail(f"npx tessaryn ended before a bestmove: {engine.stderr.read().strip()[-2000:]}")
                return
            if line.startswith("bestmove "):
                best = line.strip()
                print(f"npx tessaryn: {best}")
        engine.stdin.write("quit\n")
        engine.stdin.close()
        if engine.wait(timeout=HANG) != 0:
            fail(f"npx tessaryn exited {engine.returncode} after quit")
    except queue.Empty:
        fail("npx tessaryn: no bestmove in time")
    finally:
        if engine.poll() is None:
            engine.kill()


def main():
    package = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-wasm")
    folder = tempfile.mkdtemp(prefix="tessaryn-package-")
    try:
        project = pack_and_install(package, folder)
        for check in (check_files, check_api, check_command):
            try:
                check(project)
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                fail(f"{check.__name__}: {error}")
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        fail(str(error))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
