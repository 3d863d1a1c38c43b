#!/usr/bin/env python3
"""The project's rooms and the includes allowed between them.

  python3 tools/layers.py check [ROOT]      every include of every C++ file
                                            follows the rooms' rules
  python3 tools/layers.py picture [ROOT]    the rooms and the arrows the
                                            includes draw, as a Mermaid chart
  python3 tools/layers.py docs FILE [ROOT]  FILE holds today's picture between
                                            its layers markers
  python3 tools/layers.py docs FILE --write [ROOT]  puts it there
  python3 tools/layers.py guards [ROOT]     the platform guards (#if on
                                            _WIN32, __EMSCRIPTEN__, ...) per file

The rules:
  - The core (the game state and everything written against the two platform
    layers, shell/win.h and drawing/gdi.h) includes only the core.
  - shell/portable, the window layer's pieces that need no window system,
    includes the core and itself.
  - A backend includes the core, itself, the portable pieces it names, and of
    another backend only the seam headers it names.
  - System headers (SDL, FreeType, fontconfig, windows.h, X11, Wayland,
    emscripten, POSIX, libpng) only where a room names their family; test
    frameworks only in tests, benchmarks, tools and fuzz targets.
  - Tests, benchmarks, tools and fuzz targets (the drivers: the top-level
    folders, and a room's own tests/ and bench/) include any project header,
    and the system headers of their room, POSIX and libpng.

A new file needs nothing here unless it opens a new folder: then the folder
gets a line in ROOMS, and the check says so.
"""

import os
import re
import subprocess
import sys

CORE, PORTABLE, BACKEND, DRIVER = "core", "portable", "backend", "driver"

# Families of system headers, by the path inside <...> (case ignored).
FAMILIES = {
    "sdl": r"SDL2?(/.*|_.*|)\.h|SDL2/.*",
    "freetype": r"ft2build\.h|freetype2?/.*",
    "fontconfig": r"fontconfig/.*",
    "windows": r"(windows|windef|winbase|winuser|wingdi|winnt|winver|winerror|winreg|commctrl"
    r"|commdlg|shellapi|shlobj|shlwapi|objbase|ole2|mmsystem|dwmapi|shellscalingapi|psapi"
    r"|tlhelp32|uxtheme|imm)\.h",
    "x11": r"X11/.*",
    "wayland": r"(wayland-.*|xdg-.*|libdecor.*|xkbcommon/.*)",
    "emscripten": r"emscripten(\.h|/.*)",
    "posix": r"(unistd|fcntl|pwd|grp|dirent|spawn|poll|dlfcn|pthread|sched|termios|libgen|glob"
    r"|fnmatch|malloc|syslog|utime|sys/.*)\.h",
    "png": r"png\.h",
    "testing": r"(gtest|gmock|benchmark)/.*",
}
# Headers named by a macro (#include FT_FREETYPE_H), by the macro's name.
MACRO_FAMILIES = {r"FT_\w+": "freetype"}


class Room:
    def __init__(self, path, kind, system=(), portable=(), seams=()):
        self.path = path
        self.kind = kind
        self.system = set(system)  # families of system headers it may include
        self.portable = set(portable)  # portable rooms a backend builds on
        self.seams = set(seams)  # headers of other backends it may include


# Longest path wins: champions/posix/x.cpp is in champions/posix, not in
# champions. A room's tests/ and bench/ folders are its drivers.
ROOMS = [
    # The core: one game state, and the code written against the two
    # platform layers.
    Room("game", CORE),
    Room("champions", CORE),
    Room("drawing", CORE),
    Room("shell", CORE),
    Room("resources", CORE),
    Room("shell/portable", PORTABLE),
    # The backends, one folder each.
    Room("champions/posix", BACKEND, system={"posix"}),
    Room("champions/win32", BACKEND, system={"windows"}),
    Room("drawing/software", BACKEND, system={"freetype", "fontconfig"}),
    Room("drawing/win32", BACKEND, system={"windows"}, seams={"drawing/software/surface.h"}),
    Room("shell/headless", BACKEND, portable={"shell/portable"},
         seams={"drawing/software/surface.h"}),
    Room("shell/sdl", BACKEND, system={"sdl", "x11", "wayland", "emscripten", "posix"},
         portable={"shell/portable"},
         seams={"drawing/software/surface.h", "drawing/software/fonts.h",
                "drawing/software/damage_list.h"}),
    Room("shell/win32", BACKEND, system={"windows"}, seams={"drawing/win32/view.h"}),
    # The drivers. tests/support counts open handles on Windows too.
    Room("tests", DRIVER, system={"windows"}),
    Room("bench", DRIVER),
    Room("tools", DRIVER),
    Room("fuzz", DRIVER),
]
DRIVER_FOLDERS = {"tests", "bench"}
DRIVER_SYSTEM = {"posix", "png", "testing"}
SOURCE = re.compile(r".*\.(h|hh|hpp|c|cc|cpp|cxx|inl)$")
INCLUDE = re.compile(r"^\s*#\s*include\s*(.*?)\s*(//.*)?$")
GUARD = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|WIN32|__EMSCRIPTEN__|__linux__"
                   r"|__APPLE__|SDL_VIDEO_DRIVER_\w+|QO_\w*WAYLAND\w*|QO_\w*X11\w*)\b")


def room_of(path):
    """(room, is a driver) of a file's path, or (None, False)."""
    best = None
    for room in ROOMS:
        if path == room.path or path.startswith(room.path + "/"):
            if best is None or len(room.path) > len(best.path):
                best = room
    if best is None:
        return None, False
    rest = path[len(best.path) + 1:].split("/")[:-1]
    return best, best.kind == DRIVER or any(part in DRIVER_FOLDERS for part in rest)


def source_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others",
                              "--exclude-standard"], check=True, capture_output=True, text=True)
        paths = out.stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for directory, folders, files in os.walk(root):
            folders[:] = [f for f in folders if not f.startswith(".") and f != "build"]
            for name in files:
                paths.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(p for p in paths
                  if SOURCE.match(p) and "/" in p and os.path.isfile(os.path.join(root, p)))


def includes(root, path):
    """(line number, text inside the include) of each include of a file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def resolve(root, path, name):
    """The project path a quoted include names: beside the file, else from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(name)


def family_of(name):
    for family, pattern in FAMILIES.items():
        if re.fullmatch(pattern, name, re.IGNORECASE):
            return family
    return None


def allowed(room, driver, target_room, target):
    """Why an include of `target` (in `target_room`) is refused, or None."""
    if target_room is None:
        return "it is in no room (add its folder to ROOMS in tools/layers.py)"
    if driver:
        return None
    if target_room.kind == DRIVER:
        return "a test, benchmark or tool is no part of the program"
    if target_room.kind == CORE or target_room is room:
        return None
    if room.kind == CORE:
        return "the core is written against shell/win.h and drawing/gdi.h, not a backend"
    if target_room.kind == PORTABLE:
        if room.kind == PORTABLE or target_room.path in room.portable:
            return None
        return "this backend does not build on the portable pieces"
    if target in room.seams:
        return None
    if room.kind == PORTABLE:
        return "the portable pieces include no backend"
    return "a backend includes another only through a seam header it names"


def check(root):
    faults = []
    for path in source_files(root):
        room, driver = room_of(path)
        if room is None:
            faults.append(f"{path}: in no room (add its folder to ROOMS in tools/layers.py)")
            continue
        families = room.system | (DRIVER_SYSTEM if driver else set())
        for number, text in includes(root, path):
            where = f"{path}:{number}: {text}"
            if text.startswith('"') and text.endswith('"') and len(text) > 2:
                target = resolve(root, path, text[1:-1])
                target_room, _ = room_of(target)
                if target_room is None and "/" not in text[1:-1]:
                    continue  # a header of the build (a generated one) beside nothing
                why = allowed(room, driver, target_room, target)
                if why:
                    faults.append(f"{where}: {why}")
            elif text.startswith("<") and text.endswith(">"):
                family = family_of(text[1:-1])
                if family and family not in families:
                    faults.append(f"{where}: a {family} header outside the rooms that may "
                                  f"include it ({rooms_allowing(family)})")
            else:
                family = next((f for p, f in MACRO_FAMILIES.items() if re.fullmatch(p, text)),
                              None)
                if family is None:
                    faults.append(f"{where}: an include through an unknown macro "
                                  "(name its family in MACRO_FAMILIES)")
                elif family not in families:
                    faults.append(f"{where}: a {family} header outside the rooms that may "
                                  f"include it ({rooms_allowing(family)})")
    return faults


def rooms_allowing(family):
    rooms = [r.path for r in ROOMS if family in r.system]
    if family in DRIVER_SYSTEM:
        rooms.append("the drivers")
    return ", ".join(rooms) or "none"


def arrows(root):
    """The pairs of rooms one program file includes the other across."""
    found = set()
    for path in source_files(root):
        room, driver = room_of(path)
        if room is None or driver:
            continue
        for _, text in includes(root, path):
            if text.startswith('"'):
                target_room, _ = room_of(resolve(root, path, text[1:-1]))
                if target_room is not None and target_room is not room:
                    found.add((room.path, target_room.path))
    return sorted(found)


def node(path):
    return path.replace("/", "_")


def picture(root):
    lines = ["```mermaid", "flowchart TB"]
    groups = [("core", "the core", CORE), ("portable", "portable window pieces", PORTABLE),
              ("backends", "backends", BACKEND)]
    for name, title, kind in groups:
        lines.append(f'  subgraph {name}["{title}"]')
        for room in ROOMS:
            if room.kind == kind:
                lines.append(f'    {node(room.path)}["{room.path}/"]')
        lines.append("  end")
    for source, target in arrows(root):
        lines.append(f"  {node(source)} --> {node(target)}")
    lines.append("```")
    return "\n".join(lines) + "\n"


BEGIN, END = "<!-- layers:begin (tools/layers.py docs --write) -->\n", "<!-- layers:end -->\n"


def docs(file, root, write):
    with open(file, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        print(f"{file}: no layers markers", file=sys.stderr)
        return 1
    wanted = text[:start + len(BEGIN)] + picture(root) + text[end:]
    if wanted == text:
        return 0
    if write:
        with open(file, "w", encoding="utf-8") as f:
            f.write(wanted)
        return 0
    print(f"{file}: the rooms' picture is not what the includes draw; "
          f"python3 tools/layers.py docs {file} --write", file=sys.stderr)
    return 1


def guards(root):
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            count = sum(1 for line in f if GUARD.match(line))
        if count:
            print(f"{count:3d} {path}")


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not argv or argv[0] not in ("check", "picture", "docs", "guards"):
        print(__doc__, file=sys.stderr)
        return 2
    command, rest = argv[0], argv[1:]
    if command == "docs":
        write = "--write" in rest
        rest = [a for a in rest if a != "--write"]
        if not rest:
            print(__doc__, file=sys.stderr)
            return 2
        return docs(rest[0], rest[1] if len(rest) > 1 else here, write)
    root = rest[0] if rest else here
    if command == "picture":
        sys.stdout.write(picture(root))
        return 0
    if command == "guards":
        guards(root)
        return 0
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
