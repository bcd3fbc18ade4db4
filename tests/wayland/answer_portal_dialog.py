#!/usr/bin/python3
"""Answers the GNOME portal's screen-sharing dialog as a user would, through the accessibility
interface (AT-SPI): picks the monitor and presses Share, or presses Cancel.
    answer_portal_dialog.py share|cancel|present SECONDS
"present" only waits for the dialog. Exit status 0 when done, 1 when no dialog came in time.
"""
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def has_state(node, state):
    return node.get_state_set().contains(state)


def named(node, name):
    """GTK names a button with its mnemonic first ("_Share Share")."""
    label = node.get_name() or ''
    return label == name or label.endswith(' ' + name) or label.replace('_', '') == name


def find_dialog():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or 'portal' not in (app.get_name() or ''):
            continue
        for node in walk(app):
            if node.get_role() == Atspi.Role.PUSH_BUTTON and named(node, 'Share'):
                return app
    return None


def buttons(app, name):
    return [n for n in walk(app) if n.get_role() == Atspi.Role.PUSH_BUTTON and named(n, name)]


def press(node):
    action = node.get_action_iface()
    if action is None or action.get_n_actions() == 0:
        return False
    return action.do_action(0)


def choose_monitor(app):
    """The first monitor of the list, selected as a click on its row would. The check box
    beside the list ("Remember this selection") is left as the desktop set it."""
    for node in walk(app):
        if node.get_role() == Atspi.Role.LIST_ITEM:
            parent = node.get_parent()
            selection = parent.get_selection_iface() if parent else None
            if selection is not None:
                selection.select_child(node.get_index_in_parent())
            press(node)
            return True
    return False


def main():
    what, seconds = sys.argv[1], float(sys.argv[2])
    deadline = time.monotonic() + seconds
    app = None
    while time.monotonic() < deadline and app is None:
        app = find_dialog()
        if app is None:
            time.sleep(0.3)
    if app is None:
        print('no dialog')
        return 1
    if what == 'present':
        return 0
    if what == 'cancel':
        return 0 if any(press(b) for b in buttons(app, 'Cancel')) else 1
    share = buttons(app, 'Share')[0]
    while time.monotonic() < deadline and not has_state(share, Atspi.StateType.SENSITIVE):
        choose_monitor(app)
        time.sleep(0.3)
    if not has_state(share, Atspi.StateType.SENSITIVE):
        print('Share stays disabled')
        for node in walk(app):
            print(node.get_role_name(), repr(node.get_name()))
        return 1
    return 0 if press(share) else 1


if __name__ == '__main__':
    sys.exit(main())
