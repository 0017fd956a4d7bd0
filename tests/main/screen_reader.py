#!/usr/bin/python3
"""Reads the program's windows through the accessibility bus (AT-SPI), as a
screen reader does: what each control is called, and which has the focus.

  screen_reader.py unnamed PID TITLE   the controls of window TITLE that a
                                       screen reader reaches and cannot name,
                                       one a line; status 1 when there are any
  screen_reader.py focused PID         what a screen reader says of the
                                       control that has the focus in the
                                       active window: its name and role;
                                       status 1 when none has it

Needs the session bus, the accessibility bus on it (at-spi-bus-launcher)
and python3-dbus. The program is found by its process id among the
applications the bus knows.
"""

import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
# AtspiStateType and AtspiRelationType, as at-spi2-core numbers them.
STATE_ACTIVE = 1
STATE_FOCUSABLE = 11
STATE_FOCUSED = 12
STATE_SHOWING = 25
RELATION_LABELLED_BY = 2
# Roles that hold controls rather than being one.
CONTAINERS = {"application", "frame", "dialog", "alert", "filler", "panel",
              "menu bar", "status bar", "scroll bar", "viewport"}


def a11y_bus():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, str(name), str(path)
        self.proxy = bus.get_object(self.name, self.path, introspect=False)

    def call(self, method, *args):
        return getattr(self.proxy, method)(*args, dbus_interface=ACCESSIBLE)

    def prop(self, name):
        return self.proxy.Get(ACCESSIBLE, name,
                              dbus_interface="org.freedesktop.DBus.Properties")

    def children(self):
        return [Node(self.bus, n, p) for n, p in self.call("GetChildren")]

    def states(self):
        low, high = self.call("GetState")
        bits = int(low) | (int(high) << 32)
        return {i for i in range(64) if bits & (1 << i)}

    def role(self):
        return str(self.call("GetRoleName"))

    def own_name(self):
        return str(self.prop("Name")).strip()

    def spoken_name(self):
        """Its name, else the name of what labels it."""
        name = self.own_name()
        if name:
            return name
        for relation, targets in self.call("GetRelationSet"):
            if int(relation) != RELATION_LABELLED_BY:
                continue
            for n, p in targets:
                label = Node(self.bus, n, p).own_name()
                if label:
                    return label
        return ""

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()


def application(bus, pid):
    root = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    for app in root.children():
        owner = daemon.GetConnectionUnixProcessID(
            app.name, dbus_interface="org.freedesktop.DBus")
        if int(owner) == pid:
            return app
    return None


def unnamed(app, title):
    windows = [w for w in app.children() if w.own_name() == title]
    if not windows:
        print(f"no window {title!r}")
        return 1
    found = 0
    for node in windows[0].walk():
        states = node.states()
        role = node.role()
        if (STATE_FOCUSABLE in states and STATE_SHOWING in states
                and role not in CONTAINERS and not node.spoken_name()):
            print(f"{role} {node.path}")
            found += 1
    return 1 if found else 0


def focused(app):
    # A window that is not the active one keeps the focus state of its
    # control that had it last.
    active = [w for w in app.children() if STATE_ACTIVE in w.states()]
    for window in active:
        for node in window.walk():
            # A dialog's own panel may say it has the focus while the
            # focus goes on to its first control.
            if STATE_FOCUSED in node.states() and node.role() not in CONTAINERS:
                print(f"{node.spoken_name()} ({node.role()})")
                return 0
    return 1


def main():
    mode, pid = sys.argv[1], int(sys.argv[2])
    app = application(a11y_bus(), pid)
    if app is None:
        print(f"process {pid} is not on the accessibility bus")
        return 1
    if mode == "unnamed":
        return unnamed(app, sys.argv[3])
    return focused(app)


if __name__ == "__main__":
    sys.exit(main())
