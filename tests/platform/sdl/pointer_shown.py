#!/usr/bin/env python3
"""Prints "shown" or "hidden": whether the mouse pointer the X server draws now has any visible
pixel. The server's cursor image comes from its XFixes extension, read through the X libraries
SDL already brings (libX11, libXfixes), so the test needs no headers and no build. Exits 2 when
the display or the extension cannot be had."""
import ctypes
import ctypes.util
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),  # ARGB, one a long
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def load(name, soname):
    return ctypes.CDLL(ctypes.util.find_library(name) or soname)


def main():
    try:
        x11 = load("X11", "libX11.so.6")
        xfixes = load("Xfixes", "libXfixes.so.3")
    except OSError as error:
        print(f"cannot load the X libraries: {error}", file=sys.stderr)
        return 2
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [
        ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 2
    event, error = ctypes.c_int(), ctypes.c_int()
    if not xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)):
        print("the X server has no XFixes", file=sys.stderr)
        return 2
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        print("no cursor image", file=sys.stderr)
        return 2
    c = image.contents
    visible = any((c.pixels[i] >> 24) & 0xFF for i in range(c.width * c.height))
    x11.XFree(image)
    x11.XCloseDisplay(display)
    print("shown" if visible else "hidden")
    return 0


if __name__ == "__main__":
    sys.exit(main())
