# SPDX-License-Identifier: GPL-3.0-or-later
"""The Nautilus menu items: offered for one local folder only, and starting zorvel-open on exactly that folder's
bytes. Runs the extension against the Nautilus extension library, without Nautilus itself.
Usage: python3 tst_nautilus_menu.py path/to/nautilus-zorvel.py"""

import importlib.util
import os
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Nautilus", "4.0")
from gi.repository import Gio, GLib  # noqa: E402

found = importlib.util.spec_from_file_location("nautilus_zorvel", sys.argv.pop(1))
extension = importlib.util.module_from_spec(found)
found.loader.exec_module(extension)


class FileInfo:
    """What Nautilus passes for a file: its location and whether it is a directory."""

    def __init__(self, location, directory=True):
        self.location, self.directory = location, directory

    def get_location(self):
        return self.location

    def is_directory(self):
        return self.directory


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.root = os.fsencode(self.work.name)
        # A stand-in for the launcher, first on PATH: it records the arguments it was given.
        bindir = os.path.join(self.root, b"bin")
        os.mkdir(bindir)
        self.record = os.path.join(self.root, b"record")
        launcher = os.path.join(bindir, b"zorvel-open")
        with open(launcher, "wb") as script:
            script.write(b'#!/bin/sh\nprintf "%s\\0" "$@" >"$0.tmp" && mv "$0.tmp" ' + self.record + b"\n")
        os.chmod(launcher, 0o755)
        os.environb[b"PATH"] = bindir + b":" + os.environb[b"PATH"]
        self.provider = extension.ZorvelMenuProvider()

    def folder(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        return path, FileInfo(Gio.File.new_for_path(os.fsdecode(path)))

    def launched(self, item):
        item.activate()
        context = GLib.MainContext.default()
        # Bounded wait for the spawned launcher, not a measurement.
        for _ in range(500):
            if os.path.exists(self.record):
                with open(self.record, "rb") as record:
                    return record.read().split(b"\0")[:-1]
            context.iteration(False)
            time.sleep(0.01)
        self.fail("zorvel-open was not started")

    def test_one_folder_starts_the_launcher_on_its_bytes(self):
        for name in (b"photos", b"with  spaces", b"-dash", b"sjis-\x83\x5c-\xff"):
            with self.subTest(name=name):
                path, info = self.folder(name)
                items = self.provider.get_file_items([info])
                self.assertEqual(len(items), 1)
                self.assertEqual(self.launched(items[0]), [path])
                os.remove(self.record)

    def test_background_of_a_folder_starts_the_launcher_on_it(self):
        path, info = self.folder(b"current")
        items = self.provider.get_background_items(info)
        self.assertEqual(len(items), 1)
        self.assertEqual(self.launched(items[0]), [path])
        # Nautilus holds both menus' actions by name: a shared name would start the background's on a selection.
        selected = self.provider.get_file_items([self.folder(b"selected")[1]])
        self.assertNotEqual(selected[0].props.name, items[0].props.name)

    def test_nothing_offered_but_for_one_local_folder(self):
        _, first = self.folder(b"first")
        _, second = self.folder(b"second")
        remote = FileInfo(Gio.File.new_for_uri("sftp://example.invalid/photos"))
        cases = {
            "a file": [FileInfo(Gio.File.new_for_path(self.work.name), directory=False)],
            "two folders": [first, second],
            "nothing": [],
            "a folder without a local path": [remote],
        }
        for case, files in cases.items():
            with self.subTest(case=case):
                self.assertEqual(self.provider.get_file_items(files), [])
        self.assertEqual(self.provider.get_background_items(remote), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
