# SPDX-License-Identifier: GPL-3.0-or-later
"""Nautilus menu items that start Zorvel on a folder; python3-nautilus loads them."""

from gi.repository import Gio, GLib, GObject, Nautilus


def _label():
    if GLib.get_language_names()[0].startswith("ja"):
        return "Zorvel でファイル名を連番に変更"
    return "Rename the files into a numbered sequence with Zorvel"


def _start(_item, path):
    # A subprocess takes the path as a file name, so bytes that are not UTF-8 reach the launcher unchanged;
    # GLib reaps it when it ends.
    Gio.Subprocess.new(["zorvel-open", path], Gio.SubprocessFlags.NONE)


class ZorvelMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, files):
        if len(files) != 1 or not files[0].is_directory():
            return []
        return _items("Zorvel::RenameFilesOfSelected", files[0])

    def get_background_items(self, current_folder):
        return _items("Zorvel::RenameFilesOfCurrent", current_folder)


def _items(name, folder):
    # Only a folder with a local path can be made the program's current directory. The name must differ between
    # the selection's item and the background's, which Nautilus keeps side by side.
    path = folder.get_location().get_path()
    if path is None:
        return []
    item = Nautilus.MenuItem(name=name, label=_label(), icon="zorvel")
    item.connect("activate", _start, path)
    return [item]
