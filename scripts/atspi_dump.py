#!/usr/bin/python3
"""Prints what a screen reader finds in the Domain Quorvel window: every node
that is showing, one a line, indented by depth, as
    role | "name" | "description" | actions
Run inside a desktop session with the accessibility bus (scripts/atspi_dump.sh).
    atspi_dump.py [--max-children N] [--skip-sidebar]
"""
import argparse
import sys
import time

import pyatspi


def application(wait_seconds=30):
    """The window's application node; the bridge may take a moment to register."""
    deadline = time.monotonic() + wait_seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and "quorvel" in (app.name or "").lower():
                return app
        if time.monotonic() > deadline:
            return None
        time.sleep(0.5)


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def line_of(node, depth):
    role = node.getRoleName()
    parts = [f"{'  ' * depth}{role}", f'"{node.name or ""}"']
    if node.description:
        parts.append(f'"{node.description}"')
    names = [name for name in actions_of(node) if name not in ("SetFocus", "setFocus")]
    if names:
        parts.append("actions: " + ", ".join(names))
    states = node.getState()
    if states.contains(pyatspi.STATE_CHECKED):
        parts.append("checked")
    if states.contains(pyatspi.STATE_FOCUSED):
        parts.append("focused")
    return " | ".join(parts)


def walk(node, depth, args, out):
    if node is None:
        return
    states = node.getState()
    if depth > 1 and not states.contains(pyatspi.STATE_SHOWING):
        return
    if args.skip_sidebar and node.name in args.sidebar_names and depth > 2:
        return
    out.append(line_of(node, depth))
    count = node.childCount
    for index in range(min(count, args.max_children)):
        walk(node.getChildAtIndex(index), depth + 1, args, out)
    if count > args.max_children:
        out.append(f"{'  ' * (depth + 1)}... {count - args.max_children} more")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-children", type=int, default=80)
    parser.add_argument("--skip-sidebar", action="store_true")
    args = parser.parse_args()
    args.sidebar_names = set()
    app = application()
    if app is None:
        print("the window is not on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    for index in range(app.childCount):
        walk(app.getChildAtIndex(index), 1, args, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
