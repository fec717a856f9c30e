#!/usr/bin/env python3
"""scripts/run in a copy of the scripts folder, with cmake and the package
setup replaced by stand-ins that note how they were called: the build asks
for the program alone (the targets it needs come with it), never for all
the tests and benchmarks, and the program is started with the arguments."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

scripts = sys.argv[1]


def write_exec(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


with tempfile.TemporaryDirectory() as tree:
    os.mkdir(os.path.join(tree, "scripts"))
    for name in ("run", "build"):
        shutil.copy2(os.path.join(scripts, name), os.path.join(tree, "scripts", name))
    write_exec(os.path.join(tree, "scripts", "setup"), "#!/bin/sh\nexit 0\n")
    log = os.path.join(tree, "calls.log")
    stand_ins = os.path.join(tree, "bin")
    os.mkdir(stand_ins)
    # cmake: notes its arguments; a build leaves a program that notes its own.
    write_exec(os.path.join(stand_ins, "cmake"), f"""#!/bin/sh
echo "cmake $*" >> "{log}"
if [ "$1" = "--build" ]; then
  mkdir -p "$2/bin"
  printf '#!/bin/sh\\necho "orvela $*" >> "{log}"\\n' > "$2/bin/orvela"
  chmod +x "$2/bin/orvela"
fi
""")
    env = dict(os.environ, PATH=stand_ins + os.pathsep + os.environ.get("PATH", ""))
    result = subprocess.run([os.path.join(tree, "scripts", "run"), "a.cpx"], env=env,
                            capture_output=True, text=True, timeout=60)
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    print("\n".join(calls))
    builds = [c.split() for c in calls if c.startswith("cmake --build")]
    failures = []
    if result.returncode != 0:
        failures.append(f"scripts/run ended with {result.returncode}: {result.stderr}")
    if len(builds) != 1:
        failures.append(f"expected one build, got {len(builds)}")
    else:
        b = builds[0]
        targets = [b[i + 1] for i, a in enumerate(b[:-1]) if a in ("--target", "-t")]
        if targets != ["orvela"]:
            failures.append(f"the build asks for the targets {targets or 'all'}, not for orvela alone")
    if not calls or calls[-1] != "orvela a.cpx":
        failures.append("the program was not started with the arguments last")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
