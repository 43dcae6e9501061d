#!/usr/bin/env python3
"""Checks the include edges between the source folders.

A folder may include its own headers and those of folders below it in LAYERS, never
those of a folder above it. cnccore and boardsim are products of their own: they may
include only themselves and common. The folders of WIDGET_FREE include no header of
Qt's widget modules (widget-headers.txt). The screen and API folders of CONTROL_ONLY reach
the machine through the control they are given: they name neither the global central
manager nor its header. The screen folders of SCREENS hold neither the board lock nor the
board access: their board exchanges go through the manager's diagnostics, commands and
jobs and the scan board, which take the lock inside. They reach the machine through the
machine control alone: neither the manager's lower interface (ICNCManager, which the
control no longer hands out) nor the board monitor behind the control's record. The
screen and API folders reach the desktop through the host their makers hand them, never
through a global (DesktopManager). No folder of src uses Qt's ready-made dialogs
(PLATFORM_DIALOGS): every message, question and chooser goes through the dialog service
and its touch windows. Usage: check-layers [root] (default: the repository holding this
script). Prints one line per bad edge and exits 1 when there is one.
"""

import os
import re
import sys

# Lowest first. Folders on one line share a rank and may not include each other.
# The same list is in README.md ("Layers").
LAYERS = [
    ["common"],
    ["cnccore", "boardsim"],
    ["src/core"],
    ["src/settings"],
    ["src/link"],
    ["src/uikit"],
    ["src/editor"],
    ["src/view3d"],
    ["src/programs"],
    ["src/manager"],
    ["src/desktop"],
    ["src/panels"],
    ["src/config"],
    ["src/remote"],
    ["src/app"],
]

# Folders without widgets (their libraries link no Qt6::Widgets). The same list is in
# README.md ("Layers").
WIDGET_FREE = ["src/core", "src/settings", "src/link", "src/manager"]

# Folders that get the machine control through their constructors: the global central
# manager and its header stay out. The same list is in README.md ("Layers").
CONTROL_ONLY = ["src/desktop", "src/panels", "src/config", "src/remote"]
MANAGER_GLOBAL = re.compile(r'(?<![A-Za-z0-9_])CNCManager(?![A-Za-z0-9_])')
MANAGER_HEADER = "osCNCManager.h"

# Folders of screens: the board lock and the board access stay out (a screen that waited
# for the lock would stall the main thread behind the polling thread). The same list is in
# README.md ("Layers").
SCREENS = ["src/uikit", "src/editor", "src/view3d", "src/desktop", "src/panels", "src/config"]
BOARD_ACCESS = re.compile(r'(?<![A-Za-z0-9_])(TBoardLockGuard|TTargetKavroAccess|TargetKavroAccess(?=\s*\())')
BOARD_ACCESS_HEADER = "osTargetKavroAccess.h"
# The manager's lower interface and the board monitor: a screen reads the machine cycle's
# record (the monitor's readings are plain values of a header of their own) and commands
# through the control.
MANAGER_INTERFACE = re.compile(r'(?<![A-Za-z0-9_])(ICNCManager|CNCManagerInterface)(?![A-Za-z0-9_])')
MANAGER_INTERFACE_HEADER = "osICNCManager.h"
BOARD_MONITOR = re.compile(r'(?<![A-Za-z0-9_])(TKavroDataMonitor(?![A-Za-z0-9_])|KavroDataMonitor(?=\s*\())')
BOARD_MONITOR_HEADER = "osKavroDataMonitor.h"
# A global desktop: the desktop host comes in the constructors (IDesktopManager, as a
# type, is the host's interface and stays).
DESKTOP_GLOBAL = re.compile(r'(?<![A-Za-z0-9_])DesktopManager(?![A-Za-z0-9_])')

# Qt's own dialogs: their look is the platform's, not the program's.
PLATFORM_DIALOGS = re.compile(
    r'(?<![A-Za-z0-9_])(QColorDialog|QErrorMessage|QFileDialog|QFontDialog|QInputDialog|QMessageBox'
    r'|QPageSetupDialog|QPrintDialog|QPrintPreviewDialog|QProgressDialog)(?![A-Za-z0-9_])')

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')


def read_widget_headers():
    """The widget modules and their class headers, from widget-headers.txt."""
    modules, headers, section = set(), set(), None
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "widget-headers.txt"),
              encoding="utf-8") as text:
        for line in text:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line in ("[modules]", "[headers]"):
                section = line
            elif section == "[modules]":
                modules.add(line)
            else:
                headers.add(line)
    return modules, headers


WIDGET_MODULES, WIDGET_HEADERS = read_widget_headers()


def is_widget_header(include):
    module = include.split("/", 1)[0]
    return include in WIDGET_HEADERS or module in WIDGET_MODULES

RANK = {folder: rank for rank, row in enumerate(LAYERS) for folder in row}


def may_include(source, target):
    if source == target or target == "common":
        return True
    # common includes only itself; cnccore and boardsim only themselves and common.
    if source == "common" or not source.startswith("src/"):
        return False
    return RANK[target] <= RANK[source]


def source_files(root, folder):
    for top, dirs, files in os.walk(os.path.join(root, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(top, name)


def main(argv):
    if len(argv) > 2:
        print("usage: check-layers [root]", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(__file__), "..", ".."))
    folders = [folder for folder in RANK if os.path.isdir(os.path.join(root, folder))]
    if not folders:
        print(f"check-layers: no source folder under {root}", file=sys.stderr)
        return 2

    # Each folder's files, relative to the folder, and every file by its name.
    files = {folder: [os.path.relpath(path, os.path.join(root, folder)) for path in source_files(root, folder)]
             for folder in folders}
    by_name = {}
    for folder in folders:
        for path in files[folder]:
            by_name.setdefault(os.path.basename(path), []).append((folder, "/" + path))

    def folder_of(path):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        return next((folder for folder in folders if rel.startswith(folder + "/")), None)

    # The folders that hold the header an include names: the file beside the includer
    # when there is one (as the compiler looks first), else every file whose path ends
    # with the include's ("osCNCTypes.h", "boardparams/BoardParamTable.h"). A name held
    # by several folders is judged against each.
    def holders(includer, include):
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), include))
        if os.path.isfile(beside):
            folder = folder_of(beside)
            return [folder] if folder else []
        suffix = "/" + include
        return sorted({folder for folder, path in by_name.get(os.path.basename(include), []) if path.endswith(suffix)})

    bad = []
    for folder in folders:
        for path in files[folder]:
            full = os.path.join(root, folder, path)
            with open(full, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    system = SYSTEM_INCLUDE.match(line)
                    if system and folder in WIDGET_FREE and is_widget_header(system.group(1)):
                        bad.append(f"{folder}/{path}:{number} -> widgets (<{system.group(1)}>)")
                    match = INCLUDE.match(line)
                    code = line.split("//", 1)[0]
                    if folder.startswith("src/"):
                        for name in sorted(set(PLATFORM_DIALOGS.findall(code))):
                            bad.append(f"{folder}/{path}:{number} -> platform dialog ({name})")
                    if (folder in SCREENS or folder in CONTROL_ONLY) and DESKTOP_GLOBAL.search(code):
                        bad.append(f"{folder}/{path}:{number} -> desktop global (DesktopManager)")
                    if folder in CONTROL_ONLY:
                        if match and os.path.basename(match.group(1)) == MANAGER_HEADER:
                            bad.append(f"{folder}/{path}:{number} -> central manager ({match.group(1)})")
                        elif MANAGER_GLOBAL.search(code):
                            bad.append(f"{folder}/{path}:{number} -> central manager (global CNCManager)")
                    if folder in SCREENS:
                        header = os.path.basename(match.group(1)) if match else None
                        if header == BOARD_ACCESS_HEADER:
                            bad.append(f"{folder}/{path}:{number} -> board access ({match.group(1)})")
                        elif header == MANAGER_INTERFACE_HEADER:
                            bad.append(f"{folder}/{path}:{number} -> manager interface ({match.group(1)})")
                        elif header == BOARD_MONITOR_HEADER:
                            bad.append(f"{folder}/{path}:{number} -> board monitor ({match.group(1)})")
                        else:
                            for use in BOARD_ACCESS.findall(code):
                                bad.append(f"{folder}/{path}:{number} -> board access ({use})")
                            for use in sorted(set(MANAGER_INTERFACE.findall(code))):
                                bad.append(f"{folder}/{path}:{number} -> manager interface ({use})")
                            for use in sorted(set(BOARD_MONITOR.findall(code))):
                                bad.append(f"{folder}/{path}:{number} -> board monitor ({use})")
                    if not match:
                        continue
                    include = match.group(1)
                    found = holders(full, include)
                    # Headers of the own folder come first on the include path; names
                    # found nowhere are generated files or system headers.
                    if not found or folder in found:
                        continue
                    for target in found:
                        if not may_include(folder, target):
                            bad.append(f"{folder}/{path}:{number} -> {target} ({include})")
    for line in bad:
        print(line)
    if bad:
        print(f"check-layers: {len(bad)} include(s) against the layer order, of widgets in a "
              f"widget-free folder, of the central manager, the manager interface, the board access, "
              f"the board monitor or the desktop global in a screen folder or of a platform dialog "
              f"(README.md, "
              f"\"Layers\")", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
