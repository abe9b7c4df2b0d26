#!/usr/bin/env python3
"""Checks what a screen reader sees of the running viewer, through AT-SPI.

Run inside a private D-Bus session on an X display (tests/a11y/atspi_check.sh sets both up):

    atspi_tree.py VIEWER

VIEWER is a copy of the program in a folder that holds its demo log. The script starts the
accessibility bus and its registry, then the viewer, and fails when
- a control a user can reach or press (button, text field, combo box, check box, table) has
  no accessible name or no description,
- the table does not give its column headers,
- the status line's new text after a filter reaches no listener.
The dialogs are checked the same way, without a display, in their own suites (tests/dialogs,
tests/support/AccessibleControls.h).
Exit status: 0 passed, 1 failed, 77 the accessibility bus could not start (a skip).
"""

import os
import re
import subprocess
import sys
import time

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"
DEADLINE_S = 15.0
SKIP = 77

# Qt 6.4's table interface lists hidden columns too: Days out, hidden until shown, is last.
EXPECTED_HEADERS = ["SerialNumber", "GageUser", "CheckOutTime", "CheckInTime", "GageID", "Log ID",
                    "Days out"]
STATUS_DONE = re.compile(r"^([\d,]+) of ([\d,]+) entries")


class Failure(Exception):
    pass


def note(text):
    print(text, flush=True)


def wait_for(what, condition, deadline):
    """Runs the GLib main loop (so events arrive) until condition() gives a true value."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        # Dispatch what is pending, or wait a moment for the next source to be ready.
        if not context.iteration(False):
            GLib.usleep(20000)


def start_accessibility_bus(deadline):
    """The bus launcher and the registry, as a desktop session starts them."""
    from gi.repository import Gio, GLib

    if not (os.access(BUS_LAUNCHER, os.X_OK) and os.access(REGISTRY, os.X_OK)):
        return None
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"])
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def bus_address():
        try:
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
            return reply.unpack()[0]
        except GLib.Error:
            return None

    try:
        wait_for("the accessibility bus", bus_address, deadline)
    except Failure:
        launcher.terminate()
        return None
    registry = subprocess.Popen([REGISTRY])
    return [registry, launcher]


def role_name(accessible):
    try:
        return accessible.getRoleName()
    except Exception:  # an object that went away while the tree was read
        return "?"


def controls(root, pyatspi):
    """The showing objects under root a user can reach or operate, and the tables."""
    interactive = {
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
        pyatspi.ROLE_ENTRY, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
        pyatspi.ROLE_SLIDER, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
        pyatspi.ROLE_LIST, pyatspi.ROLE_PAGE_TAB,
    }
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        role = node.getRole()
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        if showing and (role in interactive or states.contains(pyatspi.STATE_FOCUSABLE)):
            if role not in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER,
                            pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_COLUMN_HEADER):
                found.append(node)
        # A table's cells are checked through its table interface, not one by one.
        if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) or not showing:
            continue
        stack.extend(child for child in node if child is not None)
    return found


def describe(node):
    return "%s %r" % (role_name(node), node.name)


def check_names(window, pyatspi):
    problems = []
    for node in controls(window, pyatspi):
        if not node.name.strip():
            problems.append("no accessible name: %s (description %r)"
                            % (role_name(node), node.description))
        elif not node.description.strip():
            problems.append("no accessible description: " + describe(node))
        else:
            note("  named: %s, %r" % (describe(node), node.description))
    return problems


def find_all(root, predicate):
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if predicate(node):
            found.append(node)
        if role_name(node) != "table":
            stack.extend(child for child in node if child is not None)
    return found


def check_headers(table):
    iface = table.queryTable()
    headers = []
    for column in range(iface.nColumns):
        header = iface.getColumnHeader(column)
        headers.append(header.name if header is not None else iface.getColumnDescription(column))
    note("  column headers: %s" % headers)
    if headers != EXPECTED_HEADERS:
        return ["column headers %r, expected %r" % (headers, EXPECTED_HEADERS)]
    return []


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    viewer = sys.argv[1]
    deadline = time.monotonic() + DEADLINE_S
    started = start_accessibility_bus(deadline)
    if started is None:
        note("SKIP: the AT-SPI bus (at-spi2-core) could not start")
        return SKIP
    viewer_process = None
    try:
        import pyatspi

        heard = []  # (event type, source description, new text) of every change heard

        def on_event(event):
            try:
                source = event.source
                heard.append((event.type, source.description, source.name))
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(
            on_event, "object:property-change:accessible-name", "object:text-changed")

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1")
        viewer_process = subprocess.Popen([viewer], env=env)
        desktop = pyatspi.Registry.getDesktop(0)

        def viewer_window():
            for app in desktop:
                try:
                    if app is not None and app.get_process_id() == viewer_process.pid:
                        for window in app:
                            if window is not None and window.name == "Korvel Viewer":
                                return window
                except Exception:
                    pass
            if viewer_process.poll() is not None:
                raise Failure("the viewer ended with status %d" % viewer_process.returncode)
            return None

        window = wait_for("the viewer's window on the accessibility bus", viewer_window,
                          deadline)
        note("found the window: %s" % describe(window))

        def status_line():
            labels = find_all(window, lambda n: role_name(n) in ("label", "status bar") and
                              "entries" in n.description)
            return labels[0] if labels else None

        status = wait_for("the status line", status_line, deadline)
        wait_for("the log to load", lambda: STATUS_DONE.match(status.name), deadline)
        note("status line: %r, %r" % (status.name, status.description))

        problems = check_names(window, pyatspi)
        tables = find_all(window, lambda n: role_name(n) == "table")
        if len(tables) != 1:
            problems.append("expected one table, found %d" % len(tables))
        else:
            problems += check_headers(tables[0])

        # A filter on the first entry's serial number, through the filter box's own Find
        # button: the new count, fewer entries than the log holds, must be heard.
        boxes = find_all(window, lambda n: role_name(n) == "text" and
                         "Enter" in n.description)
        finds = find_all(window, lambda n: role_name(n) == "push button" and n.name == "Find")
        if not boxes or not finds or not tables:
            problems.append("no filter box with its Find button")
        else:
            serial = tables[0].queryTable().getAccessibleAt(0, 0).name
            note("  filter: %r" % serial)
            boxes[0].queryEditableText().setTextContents(serial)
            heard.clear()
            finds[0].queryAction().doAction(0)

            def filtered_count_heard():
                for kind, description, text in heard:
                    match = STATUS_DONE.match(text)
                    if description == status.description and match and \
                            match.group(1) != match.group(2):
                        return kind, text
                return None

            try:
                kind, text = wait_for("the filtered count to be announced",
                                      filtered_count_heard, deadline)
                note("announced: %s %r" % (kind, text))
            except Failure as failure:
                problems.append("%s (heard %r, status now %r)" % (failure, heard, status.name))

        for problem in problems:
            note("FAIL: " + problem)
        if problems:
            return 1
        note("took %.1f s" % (time.monotonic() - (deadline - DEADLINE_S)))
        note("PASS: every control is named and described, the headers and the status are heard")
        return 0
    except Failure as failure:
        note("FAIL: %s" % failure)
        return 1
    finally:
        for process in ([viewer_process] if viewer_process else []) + started:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    sys.exit(main())
