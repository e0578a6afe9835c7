#!/usr/bin/env python3
"""What a StatusNotifierItem host reads of the program's tray item over the
session bus, as one JSON object: the registered items, the sizes of the
offered images, the tooltip, and the exported menu after AboutToShow (each
row's label, whether it is checkable and its state, with the rows of its
submenus).

  read_status_notifier_item.py            the JSON object
  read_status_notifier_item.py activate X Y
  read_status_notifier_item.py context-menu X Y
      calls the item's Activate or ContextMenu method as a host's click does
  read_status_notifier_item.py click LABEL
      chooses the exported row with this label (as a host's menu does)
"""

import json
import sys

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def item_address(bus):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    items = [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                         dbus_interface="org.freedesktop.DBus.Properties")]
    if not items:
        return items, None, None
    # "bus name/path" or a bus name with the usual path.
    entry = items[0]
    name, _, path = entry.partition("/")
    return items, name, "/" + path if path else "/StatusNotifierItem"


def layout_rows(menu, parent):
    menu.AboutToShow(dbus.Int32(parent), dbus_interface=MENU)
    _, layout = menu.GetLayout(dbus.Int32(parent), dbus.Int32(-1), dbus.Array([], signature="s"),
                               dbus_interface=MENU)
    return [row(child) for child in layout[2]]


def row(node):
    identifier, properties, children = node
    result = {"id": int(identifier), "label": str(properties.get("label", "")),
              "type": str(properties.get("type", "standard")),
              "enabled": bool(properties.get("enabled", True)), "visible": bool(properties.get("visible", True))}
    if "toggle-type" in properties:
        result["toggle"] = str(properties["toggle-type"])
        result["checked"] = int(properties.get("toggle-state", 0)) == 1
    if children:
        result["rows"] = [row(child) for child in children]
    return result


def main(arguments):
    bus = dbus.SessionBus()
    items, name, path = item_address(bus)
    if name is None:
        print(json.dumps({"items": []}))
        return 1
    item = bus.get_object(name, path)
    properties = dbus.Interface(item, "org.freedesktop.DBus.Properties")
    if arguments and arguments[0] in ("activate", "context-menu"):
        method = "Activate" if arguments[0] == "activate" else "ContextMenu"
        item.get_dbus_method(method, ITEM)(dbus.Int32(int(arguments[1])), dbus.Int32(int(arguments[2])))
        return 0
    menu_path = str(properties.Get(ITEM, "Menu"))
    menu = bus.get_object(name, menu_path)
    if arguments and arguments[0] == "click":
        def find(rows):
            for r in rows:
                if r["label"] == arguments[1]:
                    return r
                found = find(r.get("rows", []))
                if found:
                    return found
            return None
        target = find(layout_rows(menu, 0))
        if not target:
            print("no row " + arguments[1], file=sys.stderr)
            return 1
        menu.Event(dbus.Int32(target["id"]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface=MENU)
        return 0
    rows = layout_rows(menu, 0)
    for r in rows:
        if "rows" in r:
            r["rows"] = layout_rows(menu, r["id"])
    tooltip = properties.Get(ITEM, "ToolTip")
    print(json.dumps({
        "items": items,
        "title": str(properties.Get(ITEM, "Title")),
        "itemIsMenu": bool(properties.Get(ITEM, "ItemIsMenu")),
        "iconSizes": [[int(w), int(h)] for (w, h, _) in properties.Get(ITEM, "IconPixmap")],
        "toolTip": {"title": str(tooltip[2]), "text": str(tooltip[3])},
        "menu": rows,
    }, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
