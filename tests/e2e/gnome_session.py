#!/usr/bin/python3
# A stand-in for GNOME's session manager on a test's own session bus: the part of
# org.gnome.SessionManager that programs use to hold off a logout (Inhibit, Uninhibit,
# IsInhibited, GetInhibitors, RegisterClient with its end-session query), and a logout that
# behaves as gnome-session's does. It prints one line an event and acts on commands read from
# standard input:
#   logout   a logout as the user asks for it: the registered clients are asked first; while a
#            client says "not yet" or an inhibitor holds off logging out, GNOME's dialog would
#            list them, and this prints them and waits for "confirm" or "cancel"
#   confirm  "Log Out Anyway": the clients are told the session ends
#   cancel   the user goes back; the clients are told the end was cancelled
# It prints "ready" once it owns the name. Events:
#   inhibit COOKIE PID APP_ID FLAGS REASON | uninhibit COOKIE | inhibitor-gone COOKIE (its
#   holder left the bus) | register PID APP_ID | logout-held | listed APP_ID REASON |
#   logout-free | response PID ok|not-yet REASON | end-session | cancelled
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"
LOGOUT = 1  # GSM_INHIBITOR_FLAG_LOGOUT


def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


class Inhibitor(dbus.service.Object):
    def __init__(self, bus, cookie, app_id, reason, flags, sender):
        super().__init__(bus, f"{PATH}/Inhibitor{cookie}")
        self.cookie, self.app_id, self.reason, self.flags, self.sender = (
            cookie, app_id, reason, flags, sender)

    @dbus.service.method("org.gnome.SessionManager.Inhibitor", out_signature="s")
    def GetAppId(self):
        return self.app_id

    @dbus.service.method("org.gnome.SessionManager.Inhibitor", out_signature="s")
    def GetReason(self):
        return self.reason

    @dbus.service.method("org.gnome.SessionManager.Inhibitor", out_signature="u")
    def GetFlags(self):
        return self.flags


class Client(dbus.service.Object):
    def __init__(self, bus, manager, number, app_id, sender):
        self.path = f"{PATH}/Client{number}"
        super().__init__(bus, self.path)
        self.manager, self.app_id, self.sender = manager, app_id, sender
        self.answer = None

    @dbus.service.signal("org.gnome.SessionManager.ClientPrivate", signature="u")
    def QueryEndSession(self, flags):
        pass

    @dbus.service.signal("org.gnome.SessionManager.ClientPrivate", signature="u")
    def EndSession(self, flags):
        pass

    @dbus.service.signal("org.gnome.SessionManager.ClientPrivate", signature="")
    def CancelEndSession(self):
        pass

    @dbus.service.signal("org.gnome.SessionManager.ClientPrivate", signature="")
    def Stop(self):
        pass

    @dbus.service.method("org.gnome.SessionManager.ClientPrivate", in_signature="bs")
    def EndSessionResponse(self, is_ok, reason):
        self.answer = (bool(is_ok), str(reason))
        say("response", self.manager.pid_of(self.sender), "ok" if is_ok else "not-yet", reason)
        self.manager.query_answered()


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.inhibitors = {}
        self.clients = []
        self.next_cookie = 1
        self.querying = False
        self.held = False
        self.bus_daemon = dbus.Interface(
            bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
        bus.add_signal_receiver(self.name_owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")

    def pid_of(self, sender):
        try:
            return int(self.bus_daemon.GetConnectionUnixProcessID(sender))
        except dbus.DBusException:
            return 0

    def name_owner_changed(self, name, old, new):
        if not name.startswith(":") or new:
            return
        for cookie, inhibitor in list(self.inhibitors.items()):
            if inhibitor.sender == name:
                say("inhibitor-gone", cookie)
                self.drop(cookie)
        self.clients = [c for c in self.clients if c.sender != name]

    def drop(self, cookie):
        inhibitor = self.inhibitors.pop(cookie)
        inhibitor.remove_from_connection()
        self.InhibitorRemoved(f"{PATH}/Inhibitor{cookie}")

    @dbus.service.method(NAME, in_signature="susu", out_signature="u", sender_keyword="sender")
    def Inhibit(self, app_id, toplevel_xid, reason, flags, sender=None):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.inhibitors[cookie] = Inhibitor(self.bus, cookie, str(app_id), str(reason),
                                            int(flags), sender)
        say("inhibit", cookie, self.pid_of(sender), app_id, int(flags), reason)
        self.InhibitorAdded(f"{PATH}/Inhibitor{cookie}")
        return cookie

    @dbus.service.method(NAME, in_signature="u")
    def Uninhibit(self, cookie):
        if int(cookie) not in self.inhibitors:
            raise dbus.DBusException("no such inhibitor",
                                     name="org.gnome.SessionManager.GeneralError")
        say("uninhibit", int(cookie))
        self.drop(int(cookie))

    @dbus.service.method(NAME, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return any(i.flags & flags for i in self.inhibitors.values())

    @dbus.service.method(NAME, out_signature="ao")
    def GetInhibitors(self):
        return [dbus.ObjectPath(f"{PATH}/Inhibitor{c}") for c in self.inhibitors]

    @dbus.service.method(NAME, in_signature="ss", out_signature="o", sender_keyword="sender")
    def RegisterClient(self, app_id, client_startup_id, sender=None):
        client = Client(self.bus, self, len(self.clients) + 1, str(app_id), sender)
        self.clients.append(client)
        say("register", self.pid_of(sender), app_id)
        return dbus.ObjectPath(client.path)

    @dbus.service.method(NAME, in_signature="u")
    def Logout(self, mode):
        self.logout()

    @dbus.service.signal(NAME, signature="o")
    def InhibitorAdded(self, path):
        pass

    @dbus.service.signal(NAME, signature="o")
    def InhibitorRemoved(self, path):
        pass

    def logout(self):
        self.querying = True
        for client in self.clients:
            client.answer = None
            client.QueryEndSession(dbus.UInt32(0))
        # gnome-session waits a while for the answers, then goes on with those it has.
        GLib.timeout_add(2000, self.query_timeout)
        self.query_answered()

    def query_timeout(self):
        if self.querying:
            self.decide()
        return False

    def query_answered(self):
        if self.querying and all(c.answer is not None for c in self.clients):
            self.decide()

    def decide(self):
        self.querying = False
        held = [(c.app_id, c.answer[1]) for c in self.clients if c.answer and not c.answer[0]]
        held += [(i.app_id, i.reason) for i in self.inhibitors.values() if i.flags & LOGOUT]
        if not held:
            say("logout-free")
            self.end()
            return
        self.held = True
        say("logout-held")
        for app_id, reason in held:
            say("listed", app_id, reason)

    def confirm(self):
        if self.held:
            self.held = False
            self.end()

    def end(self):
        say("end-session")
        for client in self.clients:
            client.EndSession(dbus.UInt32(0))

    def cancel(self):
        if not self.held:
            return
        self.held = False
        say("cancelled")
        for client in self.clients:
            client.CancelEndSession()


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = Manager(bus)
    if bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit(f"gnome_session: {NAME} is taken on this bus")
    loop = GLib.MainLoop()

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        {"logout": manager.logout, "confirm": manager.confirm,
         "cancel": manager.cancel}.get(line.strip(), lambda: None)()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    say("ready")
    loop.run()


if __name__ == "__main__":
    main()
