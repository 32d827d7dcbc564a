#!/usr/bin/env bash
# Proves that the Release configuration compiles, for a fraction of a Release build's cost: every
# translation unit of the tree (the same unity batches, the same precompiled header) goes through
# the compiler's front end with the Release flags and the production environment, which finds
# every error that only this configuration has (QT_NO_DEBUG and NDEBUG in Qt's and the standard
# library's headers, templates instantiated in another order, the production build's constants),
# but no code is generated, optimised or linked.
#   scripts/check-release.sh      TALVIO_PCH, TALVIO_UNITY, TALVIO_JOBS as for scripts/build.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVIO_BUILD_DIR:-$root/build/release-check}"
jobs="${TALVIO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVIO_PCH="${TALVIO_PCH:-ON}" \
  -DTALVIO_UNITY="${TALVIO_UNITY:-ON}" >/dev/null

python3 - "$build" "$jobs" <<'PY'
import concurrent.futures, json, os, re, shlex, subprocess, sys

build, jobs = sys.argv[1], int(sys.argv[2])

def ninja(*args):
    return subprocess.run(["ninja", "-C", build, *args], check=True, capture_output=True, text=True).stdout

def shell(command):
    return subprocess.run(command, shell=True, cwd=build, capture_output=True, text=True)

def run_all(commands):
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(shell, commands))

# What the sources need that the build makes: moc's output of every target, then the precompiled
# header. Run as ninja would, without the libraries and programs a target waits for in a build.
targets = ninja("-t", "targets", "all").splitlines()
moc = [t.split(":")[0] for t in targets if re.match(r"^\S+_autogen/timestamp: CUSTOM_COMMAND$", t)]
pch = [t.split(":")[0] for t in targets if re.match(r"^\S+/cmake_pch\.hxx\.gch: ", t)]
for step in (moc, pch):
    for done in run_all([ninja("-t", "commands", "-s", target).strip() for target in step]):
        if done.returncode != 0:
            sys.exit(done.stdout + done.stderr)

with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)

def syntax_only(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # ccache would only pass a compile without output on to the compiler.
    launcher = [i for i, a in enumerate(args) if os.path.basename(a) == "ccache"]
    if launcher:
        args = args[launcher[0] + 1:]
    out = subprocess.run(args + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], out.returncode, out.stderr

# Generated data (rcc's resources, the bundled meeting SDK) is the same in every configuration.
units = [e for e in entries if os.path.exists(e["file"]) and "/qrc_" not in e["file"]
         and not e["file"].endswith(("pch.cpp", "_resource.cpp"))]
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for file, code, errors in pool.map(syntax_only, units):
        sys.stderr.write(errors)
        if code != 0:
            failed += 1
            print(f"FAILED (Release): {os.path.relpath(file, build)}", file=sys.stderr)
print(f"Release configuration: {len(units) - failed} of {len(units)} translation units compile")
sys.exit(1 if failed else 0)
PY
