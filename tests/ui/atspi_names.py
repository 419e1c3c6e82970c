#!/usr/bin/env python3
"""The main window as a screen reader sees it over AT-SPI: every focusable
control has a name, and the toolbar's arrows are 戻る and 進む.
Run inside a session bus with a display. Exit 77 when AT-SPI cannot start.
Usage: atspi_names.py PROGRAM GLOSSARY"""
import os
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError:
    print("skipped: no pyatspi (python3-pyatspi)")
    sys.exit(77)

program, glossary = sys.argv[1], sys.argv[2]
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
window = subprocess.Popen([program, glossary], env=env)


def application():
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        return next((a for a in desktop if a is not None and a.name == "quillmere"), None)
    except Exception as error:  # the registry is not there at all
        print(f"skipped: AT-SPI did not answer: {error}")
        window.kill()
        sys.exit(77)


def walk(node, depth=0):
    """Every node below, bounded: a window has a few hundred."""
    if depth > 30:
        return
    for child in node:
        if child is None:
            continue
        yield child
        yield from walk(child, depth + 1)


try:
    app = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        app = application()
        frames = [f for f in app if f is not None] if app else []
        if frames and any(True for _ in walk(app)):
            break
        time.sleep(0.3)
    if not app:
        print("the window never appeared over AT-SPI")
        sys.exit(1)

    # Names are set as the window is built; give it a moment to finish.
    time.sleep(1)
    nameless, names = [], set()
    for node in walk(app):
        try:
            role = node.getRoleName()
            states = node.getState()
            name = (node.name or "").strip()
        except Exception:
            continue  # gone while we looked
        names.add(name)
        if states.contains(pyatspi.STATE_FOCUSABLE) and not name:
            if role in ("label", "panel", "filler"):
                continue  # text to select, empty for now; not a control
            nameless.append(f"{role} {node.description!r}")
    missing = [n for n in ("戻る", "進む", "新規作成", "開く", "用語リスト", "関連用語") if n not in names]
    if nameless or missing:
        print("focusable without a name:", nameless)
        print("names not found:", missing)
        sys.exit(1)
    print(f"{len(names)} names over AT-SPI, every focusable control named")
finally:
    window.terminate()
    try:
        window.wait(10)
    except subprocess.TimeoutExpired:
        window.kill()
