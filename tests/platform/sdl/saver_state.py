#!/usr/bin/python3
# Whether the X server's own screen saver blanks the screen: sets its timeout to TIMEOUT seconds
# (as xset s TIMEOUT 0 would), starts its count afresh, and watches it through its extension for
# up to WATCH seconds on this one connection (a client that connects counts as activity). Prints
# "on" as soon as the screen is blanked, or "off" when it never was. Exits 1 without a display or
# without the extension.
#
# Usage: saver_state.py TIMEOUT WATCH
import ctypes
import ctypes.util
import sys
import time


class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


SCREEN_SAVER_ON = 1
DEFAULT = 2  # DefaultBlanking, DefaultExposures

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xss = ctypes.CDLL(ctypes.util.find_library("Xss") or "libXss.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSetScreenSaver.argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 4
x11.XResetScreenSaver.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XForceScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]

timeout, watch = int(sys.argv[1]), float(sys.argv[2])
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
root = x11.XDefaultRootWindow(display)
x11.XSetScreenSaver(display, timeout, 0, DEFAULT, DEFAULT)
x11.XResetScreenSaver(display)
x11.XSync(display, 0)
state = "off"
end = time.monotonic() + watch
while time.monotonic() < end:
    info = Info()
    if not xss.XScreenSaverQueryInfo(display, root, ctypes.byref(info)):
        sys.exit(1)
    if info.state == SCREEN_SAVER_ON:
        state = "on"
        break
    time.sleep(0.1)
# Left unblanked and without a timeout, for whatever runs on this display next.
SCREEN_SAVER_RESET = 0
x11.XSetScreenSaver(display, 0, 0, DEFAULT, DEFAULT)
x11.XForceScreenSaver(display, SCREEN_SAVER_RESET)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
print(state)
