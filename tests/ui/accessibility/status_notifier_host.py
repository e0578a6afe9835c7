#!/usr/bin/env python3
"""A desktop panel's side of the tray, as Linux desktops offer it over the
session bus (StatusNotifierItem): owns the watcher's name, takes the item a
program registers, and prints, as one JSON line, what a panel shows and a
screen reader reads for it: its title and its tooltip.

  status_notifier_host.py SECONDS
      prints {"listening": true} once the watcher's name is owned, then one
      line per registered item, and ends after SECONDS.
"""

import json
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"

INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
).interfaces[0]

items = []


def item_property(connection, service, path, name):
    reply = connection.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", (ITEM, name)), GLib.VariantType("(v)"),
                                 Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def describe(connection, sender, service):
    # The item names either a bus name (and the usual path) or a path on the sender.
    if service.startswith("/"):
        bus, path = sender, service
    else:
        bus, path = service, "/StatusNotifierItem"
    try:
        title = item_property(connection, bus, path, "Title")
        tooltip = item_property(connection, bus, path, "ToolTip")
    except GLib.Error as error:
        print(json.dumps({"error": error.message}), flush=True)
        return
    print(json.dumps({"title": title, "toolTipTitle": tooltip[2], "toolTipText": tooltip[3]},
                     ensure_ascii=False), flush=True)


def method_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        items.append(service)
        invocation.return_value(None)
        GLib.idle_add(lambda: describe(connection, sender, service) or False)
    else:
        invocation.return_value(None)


def get_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    connection.register_object("/StatusNotifierWatcher", INTERFACE, method_call, get_property, None)

    def acquired(*_):
        print(json.dumps({"listening": True}), flush=True)

    Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    GLib.timeout_add(int(float(arguments[0]) * 1000), lambda: loop.quit() or False)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
