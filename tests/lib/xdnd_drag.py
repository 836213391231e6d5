#!/usr/bin/python3
"""Stands for a file manager in the drop tests: drags files onto whatever window lies at a point
of the screen and drops them there, by the XDND protocol (version 5), as Nautilus or Thunar do.

    xdnd_drag.py X Y ACTIONS PATH...

X and Y are root coordinates of the drop; ACTIONS is what the source offers, the first of them
proposed ("copy", "move,copy", "link", "move"). Prints what came of it: "dropped ACTION" when the
window took the drop (and the action it reported), "refused" when it did not want it. Exits 1
when no window at the point speaks XDND or the window does not answer in time.
"""
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

TIMEOUT = 10.0


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    offered = sys.argv[3].split(",")
    paths = sys.argv[4:]
    d = display.Display()
    atom = lambda name: d.intern_atom(name)
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent,
                                event_mask=X.PropertyChangeMask)
    uri_list = atom("text/uri-list")
    types = [uri_list]
    actions = {name: atom("XdndAction" + name.capitalize()) for name in ("copy", "move", "link")}
    names = {value: key for key, value in actions.items()}
    source.change_property(atom("XdndActionList"), Xatom.ATOM, 32, [actions[a] for a in offered])
    source.change_property(atom("XdndTypeList"), Xatom.ATOM, 32, types)
    # A server time for the selection and the messages: that of a property change of our own.
    source.change_property(atom("SKYVANE_TIME"), Xatom.STRING, 8, b"now")
    now = X.CurrentTime
    while True:
        e = d.next_event()
        if e.type == X.PropertyNotify:
            now = e.time
            break
    source.set_selection_owner(atom("XdndSelection"), now)
    data = "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()

    # The window at the point that takes drops: the deepest one on the way down that says so.
    target, version, window = None, 0, root
    while window:
        aware = window.get_full_property(atom("XdndAware"), Xatom.ATOM)
        if aware and aware.value:
            target, version = window, min(5, aware.value[0])
        found = window.query_tree().children
        window = None
        for candidate in reversed(found):
            try:
                attributes = candidate.get_attributes()
                g = candidate.get_geometry()
                at = candidate.translate_coords(root, x, y)
            except Exception:
                continue
            if attributes.map_state == X.IsViewable and 0 <= at.x < g.width and 0 <= at.y < g.height:
                window = candidate
                break
    if target is None:
        print("no window at %d,%d takes drops" % (x, y), file=sys.stderr)
        return 1

    def send(kind, values):
        message = event.ClientMessage(window=target, client_type=atom(kind),
                                      data=(32, (values + [0] * 5)[:5]))
        target.send_event(message, event_mask=0)
        d.flush()

    def wait_for(kind):
        """Answers what the target asks for meanwhile; the client message of that kind."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            while d.pending_events():
                e = d.next_event()
                if e.type == X.SelectionRequest:
                    answer_request(e)
                elif e.type == X.ClientMessage and e.client_type == atom(kind):
                    return e.data[1]
            select.select([d], [], [], 0.1)
        return None

    def answer_request(e):
        prop = e.property or e.target
        if e.target == uri_list:
            e.requestor.change_property(prop, uri_list, 8, data)
        elif e.target == atom("TARGETS"):
            e.requestor.change_property(prop, Xatom.ATOM, 32, [atom("TARGETS"), uri_list])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                       target=e.target, property=prop)
        e.requestor.send_event(notify, event_mask=0)
        d.flush()

    send("XdndEnter", [source.id, version << 24] + types[:3])
    send("XdndPosition", [source.id, 0, (x << 16) | y, now, actions[offered[0]]])
    status = wait_for("XdndStatus")
    if status is None:
        print("no XdndStatus from the window", file=sys.stderr)
        return 1
    if not status[1] & 1:
        send("XdndLeave", [source.id, 0])
        print("refused")
        return 0
    send("XdndDrop", [source.id, 0, now])
    finished = wait_for("XdndFinished")
    if finished is None:
        print("no XdndFinished from the window", file=sys.stderr)
        return 1
    # Version 5 says whether the drop was taken, and how.
    if version >= 5 and not finished[1] & 1:
        print("refused")
    else:
        action = finished[2] if version >= 5 else status[4]
        print("dropped", names.get(action, "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
