"""Prints the desktop-file id and path of every entry MATE's screen saver lists, one a line.

The screen saver's settings and daemon read the menu mate-screensavers.menu through libmate-menu
(the entries in the Screensaver category of the applications folders, under the desktop named by
XDG_CURRENT_DESKTOP); this reads it the same way, so what it prints is what the viewer is offered.
"""

import gi

gi.require_version("MateMenu", "2.0")
from gi.repository import MateMenu  # noqa: E402


def walk(directory):
    it = directory.iter()
    while True:
        kind = it.next()
        if kind == MateMenu.TreeItemType.INVALID:
            return
        if kind == MateMenu.TreeItemType.ENTRY:
            entry = it.get_entry()
            print(entry.get_desktop_file_id(), entry.get_desktop_file_path())
        elif kind == MateMenu.TreeItemType.DIRECTORY:
            walk(it.get_directory())


tree = MateMenu.Tree.new("mate-screensavers.menu", MateMenu.TreeFlags.NONE)
tree.load_sync()
walk(tree.get_root_directory())
