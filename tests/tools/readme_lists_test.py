#!/usr/bin/env python3
"""The README's lists stay true: its preset list is what `cmake --list-presets`
shows, and its list of stages is what tools/test.sh runs, in order.

  python3 tests/tools/readme_lists_test.py ROOT

Checks ROOT's README.md, then that the check refuses copies with a fault
planted in each list.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


def section(text, title):
    match = re.search(r"^## " + re.escape(title) + r"\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    return match.group(1) if match else ""


def readme_presets(readme):
    # The list right after "CMake presets (`cmake --list-presets`):".
    text = section(readme, "Building by hand")
    start = text.find("`cmake --list-presets`")
    if start < 0:
        return []
    names = []
    for line in text[start:].split("\n")[1:]:
        match = re.match(r"- `([^`]+)`", line)
        if match:
            names.append(match.group(1))
        elif names and line.strip() == "":
            break
    return names


def cmake_presets(root):
    run = subprocess.run(["cmake", "--list-presets"], cwd=root, capture_output=True, text=True)
    if run.returncode != 0:
        return ["(cmake --list-presets fails: %s)" % run.stderr.strip()]
    return re.findall(r'^\s+"([^"]+)"', run.stdout, re.M)


def command(words):
    """A stage's command without its job counts, redirections and comments."""
    kept = []
    for word in words.split():
        if word.startswith(("-j", '"', "$", "#", ">", "2>", "|", "&")):
            break
        kept.append(word)
    return " ".join(kept)


def script_stages(script):
    return [command(line) for line in script.split("\n") if re.match(r"(bash|ctest) ", line)]


def readme_stages(readme):
    return [command(m) for m in re.findall(r"^\d+\. `([^`]+)`", section(readme, "Tests"), re.M)]


def faults(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(os.path.join(root, "tools", "test.sh"), encoding="utf-8") as f:
        script = f.read()
    found = []
    listed, shown = readme_presets(readme), cmake_presets(root)
    if sorted(listed) != sorted(shown):
        found.append("README.md's presets %s are not cmake --list-presets' %s" % (listed, shown))
    stages, run = readme_stages(readme), script_stages(script)
    if stages != run:
        found.append("README.md's stages %s are not what tools/test.sh runs, %s" % (stages, run))
    return found


def planted(root, scratch, file, old, new):
    tree = os.path.join(scratch, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(os.path.join(tree, "tools"))
    for name in ("README.md", "CMakePresets.json", "CMakeLists.txt", os.path.join("tools", "test.sh")):
        shutil.copy(os.path.join(root, name), os.path.join(tree, name))
    path = os.path.join(tree, file)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if old not in text:
        return "the fixture's text %r is gone from %s" % (old, file)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))
    return None if faults(tree) else "a planted fault passes: %s %r -> %r" % (file, old, new)


def main(root):
    failures = faults(root)
    if failures:  # the real lists first: the planted faults assume them true
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    cases = [
        ("README.md", "- `fuzz`:", "- `fuzzer`:"),  # a preset misnamed
        ("README.md", "- `web`: the game in the browser (emscripten; the browser, below)\n", ""),
        ("README.md", "- `dev`: debug\n", "- `dev`: debug\n- `gone`: a removed one\n"),
        ("CMakePresets.json", '"name": "dev",', '"name": "dev2",'),  # the presets changed
        ("tools/test.sh", "bash tests/stages/fuzz.sh\n", "bash tests/stages/fuzz.sh\nbash tests/stages/new.sh\n"),
        ("tools/test.sh", "bash tests/stages/wm.sh\n", ""),  # a stage dropped
        ("tools/test.sh", "ctest --preset asan", "ctest --preset dev"),
        ("tools/test.sh", "bash tools/check-boundaries.sh\nbash tools/check-format.sh\n",
         "bash tools/check-format.sh\nbash tools/check-boundaries.sh\n"),  # the order changed
        ("README.md", "6. `bash tests/stages/wayland.sh`", "6. `bash tests/stages/package.sh`"),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        for case in cases:
            why = planted(root, scratch, *case)
            if why:
                failures.append(why)
    print("\n".join("FAIL: " + f for f in failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
