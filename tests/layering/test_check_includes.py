#!/usr/bin/env python3
"""The include check against small trees: each case adds files to an empty
tree of the program's folders and states whether the check must fail and
what it must name."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile

script = sys.argv[1]
loader = importlib.machinery.SourceFileLoader("check_includes", script)
spec = importlib.util.spec_from_loader("check_includes", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

CASES = [
    # (name, {file: text}, expected exit status, text the report must contain)
    ("a downward include passes",
     {"records/Low.h": "", "document/High.cpp": '#include "Low.h"\n'}, 0, "points down"),
    ("an upward include fails",
     {"document/Doc.h": "", "records/Low.cpp": '#include "Doc.h"\n'}, 1,
     "records/Low.cpp:1: records/ includes Doc.h of document/, a folder above it"),
    ("an upward relative include fails",
     {"app/MainFrm.h": "", "view/View.cpp": '#include "../app/MainFrm.h"\n'}, 1,
     "view/ includes ../app/MainFrm.h of app/"),
    ("two folders including each other fail",
     {"view/A.h": "", "print/B.h": '#include "A.h"\n', "view/A.cpp": '#include "B.h"\n'}, 1,
     "view/ and print/ include each other"),
    ("one header name in two folders fails",
     {"view/Same.h": "", "stddb/Same.h": ""}, 1, "header Same.h is in more than one folder"),
    ("an upward link fails",
     {"charts/CMakeLists.txt": "add_library(charts STATIC a.cpp)\ntarget_link_libraries(charts PUBLIC view)\n",
      "view/CMakeLists.txt": "add_library(view STATIC b.cpp)\n"}, 1,
     "charts (charts/) links view of view/, a folder above it"),
]

failed = 0
for name, files, status, expected in CASES:
    with tempfile.TemporaryDirectory() as root:
        for layer in check.LAYERS:
            os.makedirs(os.path.join(root, layer), exist_ok=True)
        for rel, text in files.items():
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        run = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        if run.returncode != status or expected not in run.stdout:
            failed += 1
            print(f"FAIL {name}: status {run.returncode}, output:\n{run.stdout}{run.stderr}")
        else:
            print(f"ok   {name}")
sys.exit(1 if failed else 0)
