#!/usr/bin/python3
# A desktop's screen saver as programs on the session bus see it: org.freedesktop.ScreenSaver (and
# the older org.gnome.ScreenSaver) answering Inhibit with a cookie, UnInhibit and
# SimulateUserActivity, and writing each call as one line in the file LOG ("Inhibit veldorin-app
# reason", "UnInhibit 1", "SimulateUserActivity org.freedesktop.ScreenSaver"). Says "ready" on
# standard output once it holds its names; ends on SIGTERM.
#
# Usage: screen_saver_stand_in.py LOG
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log = open(sys.argv[1], "a", buffering=1)


class FreedesktopSaver(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.cookies = 0

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.cookies += 1
        log.write(f"Inhibit {application} {reason}\n")
        return self.cookies

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        log.write(f"UnInhibit {cookie}\n")

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="", out_signature="")
    def SimulateUserActivity(self):
        log.write("SimulateUserActivity org.freedesktop.ScreenSaver\n")


class GnomeSaver(dbus.service.Object):
    @dbus.service.method("org.gnome.ScreenSaver", in_signature="", out_signature="")
    def SimulateUserActivity(self):
        log.write("SimulateUserActivity org.gnome.ScreenSaver\n")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
names = [dbus.service.BusName(name, bus, do_not_queue=True)
         for name in ("org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver")]
objects = [FreedesktopSaver(bus, path) for path in ("/org/freedesktop/ScreenSaver", "/ScreenSaver")]
objects.append(GnomeSaver(bus, "/org/gnome/ScreenSaver"))
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
print("ready", flush=True)
loop.run()
