#!/usr/bin/env bash
# Prints the tests that skipped in CTest runs and why, one a line, from the JUnit report of
# each run (ctest --output-junit junit.xml, in the build folder): a shell test says why on a
# line "SKIP: REASON" (tests/lib/base.sh), a GoogleTest case in the lines after "...: Skipped".
#   bash tests/lib/skipped.sh BUILD...
set -euo pipefail
for build in "$@"; do
    [[ -f $build/junit.xml ]] || continue
    python3 - "$build" <<'PY'
import os, sys, xml.etree.ElementTree as tree

build = sys.argv[1]
for case in tree.parse(os.path.join(build, "junit.xml")).iter("testcase"):
    skipped = case.find("skipped")
    if case.get("status") != "notrun" and skipped is None:
        continue
    lines = (case.findtext("system-out") or "").splitlines()
    reasons = [line[len("SKIP: "):] for line in lines if line.startswith("SKIP: ")]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            said = []
            for after in lines[i + 1:]:
                if not after.strip() or after.startswith("[  SKIPPED ]"):
                    break
                said.append(after.strip())
            reasons.append(" ".join(said))
    reasons = [r for r in reasons if r] or [skipped.get("message", "") if skipped is not None else "not run"]
    print(f"  {os.path.basename(os.path.abspath(build))}: {case.get('name')}: {'; '.join(reasons)}")
PY
done
