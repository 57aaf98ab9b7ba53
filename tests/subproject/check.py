#!/usr/bin/python3
"""Builds tests/subproject and checks that a project which pulls ours in with add_subdirectory
gets our libraries and nothing else.

Usage: check.py BUILD_DIR

  - the parent's own file is compiled with the parent's flags and, of ours, only what our
    headers need (-fno-fast-math), none of our warning flags;
  - the parent's tests are its own: none of ours is registered, until the parent turns them
    on with DETERMINANTI_TESTS=ON;
  - the parent's package is its own: its name and vendor, and its install puts only its files.
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(*args, **kwargs):
    return subprocess.run(args, check=True, text=True, stdout=subprocess.PIPE, **kwargs).stdout


def configure(build, *options):
    run("cmake", "-S", HERE, "-B", build, "-G", "Ninja", *options)


def test_names(build):
    listing = json.loads(run("ctest", "--test-dir", build, "--show-only=json-v1"))
    return sorted(test["name"] for test in listing["tests"])


def programs_under(folder):
    """The executable files built under folder, outside CMake's own checks."""
    found = []
    for d, dirs, files in os.walk(folder):
        dirs[:] = [x for x in dirs if x != "CMakeFiles"]
        for f in files:
            path = os.path.join(d, f)
            if not os.access(path, os.X_OK) or os.path.islink(path):
                continue
            with open(path, "rb") as opened:
                if opened.read(4) == b"\x7fELF":
                    found.append(os.path.relpath(path, folder))
    return sorted(found)


def target_names(build):
    listing = run("cmake", "--build", build, "--target", "help")
    return {line.split(":")[0] for line in listing.splitlines() if ":" in line}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    configure(build)
    run("cmake", "--build", build)
    check(os.path.isfile(os.path.join(build, "parent_program")), "the parent's all builds its program")
    programs = programs_under(os.path.join(build, "determinanti"))
    check(not programs, f"the parent's all builds no program of ours (built: {programs})")
    check("Determinanti" not in target_names(build), "our program is no target of the parent's")

    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    parent = [c for c in commands if c["file"].endswith("/parent_program.cpp")]
    check(len(parent) == 1, "the parent's file is compiled once")
    flags = shlex.split(parent[0]["command"]) if parent else []
    ours = [f for f in flags if f in ("-Wall", "-Wextra", "-Wpedantic", "-Werror")]
    check(not ours, f"the parent's file gets none of our warning flags (got {ours})")
    check("-Wshadow" in flags, "the parent's file keeps the parent's own flags")
    check("-fno-fast-math" in flags, "the parent's file gets what our headers need")
    check(any(c["file"].endswith("/engine/determinant.cpp") and "-Wpedantic" in c["command"]
              for c in commands), "our own files keep our warning flags")

    check(test_names(build) == ["parent_program"],
          f"the parent's tests are its own (registered: {test_names(build)})")
    run("ctest", "--test-dir", build, "--output-on-failure", "-R", "^parent_program$")

    with open(os.path.join(build, "CPackConfig.cmake")) as f:
        config = f.read()
    check('set(CPACK_PACKAGE_NAME "parent-package")' in config, "the package has the parent's name")
    check('set(CPACK_PACKAGE_VENDOR "The parent")' in config, "the package has the parent's vendor")
    with tempfile.TemporaryDirectory() as prefix:
        run("cmake", "--install", build, "--prefix", prefix)
        installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                           for d, _, files in os.walk(prefix) for f in files)
    check(installed == ["bin/parent_program"],
          f"the parent's install puts only its own files (got {installed})")

    # A parent that asks for our tests and our program gets them.
    asked = build + "-with-tests"
    configure(asked, "-DDETERMINANTI_TESTS=ON", "-DDETERMINANTI_PROGRAM=ON")
    check("replay_fuzz_datafile" in test_names(asked), "a parent that turns our tests on gets them")
    check("Determinanti" in target_names(asked), "a parent that asks for our program gets it")

    if failures:
        sys.exit(f"subproject: {len(failures)} check(s) failed")
    print("subproject: all checks passed")


if __name__ == "__main__":
    main()
