#!/usr/bin/env python3
"""Reads the Peakwell program's accessibility tree from the desktop's
accessibility bus, as a screen reader finds it, and prints it as JSON lines.

  read_accessibility.py tree
      one line per element, depth first: its path of child indexes, role,
      name, description, states, the names of the labels that label it,
      screen rectangle and (for sliders and the like) numeric value.
  read_accessibility.py descriptions SECONDS
      listens for description changes for SECONDS and prints one line per
      change: the element's name and its new description.

The bus is found the usual way (DBUS_SESSION_BUS_ADDRESS, DISPLAY).
"""

import json
import sys

import pyatspi
from gi.repository import GLib

APPLICATION = "Peakwell"


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == APPLICATION:
            return app
    return None


def describe(accessible, path):
    states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    element = {
        "path": path,
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": states,
    }
    labels = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for index in range(relation.getNTargets()):
                target = relation.getTarget(index)
                if target is not None:
                    labels.append(target.name or "")
    if labels:
        element["labelledBy"] = labels
    try:
        component = accessible.queryComponent()
        extents = component.getExtents(pyatspi.DESKTOP_COORDS)
        element["rect"] = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        pass
    try:
        element["value"] = accessible.queryValue().currentValue
    except NotImplementedError:
        pass
    return element


def walk(accessible, path, out):
    out.write(json.dumps(describe(accessible, path), ensure_ascii=False) + "\n")
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            walk(child, path + [index], out)


def tree():
    app = application()
    if app is None:
        print(f"no application named {APPLICATION} on the accessibility bus", file=sys.stderr)
        return 1
    walk(app, [], sys.stdout)
    return 0


def descriptions(seconds):
    def changed(event):
        source = event.source
        line = {"name": source.name or "", "description": source.description or ""}
        sys.stdout.write(json.dumps(line, ensure_ascii=False) + "\n")

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-description")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    # The listener reaches the program once the registry has told it; only
    # then do the seconds count.
    print(json.dumps({"listening": True}), flush=True)
    pyatspi.Registry.start()
    return 0


def main(arguments):
    if arguments[:1] == ["tree"]:
        return tree()
    if len(arguments) == 2 and arguments[0] == "descriptions":
        return descriptions(float(arguments[1]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
