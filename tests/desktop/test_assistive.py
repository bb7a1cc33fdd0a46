"""The window as assistive technology reads and operates it, over AT-SPI."""

import os
import subprocess
import unittest

from desktop import OnADesktop
from served import eventually, free_port

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError):
    Atspi = None


def below(item):
    yield item
    for i in range(item.get_child_count()):
        yield from below(item.get_child_at_index(i))


def has(item, state):
    return item.get_state_set().contains(getattr(Atspi.StateType, state))


def spoken(item):
    """The name by which a screen reader calls a control: its label's, if it has one."""
    labels = [
        relation.get_target(0)
        for relation in item.get_relation_set()
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY
    ]
    return next((each.get_name() for each in labels if each.get_role_name() == "label"), item.get_name())


@unittest.skipUnless(Atspi, "needs the introspection data of AT-SPI")
class OverATSPI(OnADesktop):
    environment = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def setUp(self):
        super().setUp()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.start_bus()
        Atspi.init()
        self.said = []
        self.listener = Atspi.EventListener.new(self.hear)
        for event in "announcement", "state-changed:showing":  # since and before Qt 6.8
            self.listener.register("object:" + event)

    def hear(self, event):
        event.source.clear_cache()
        if event.type == "object:announcement":
            self.said.append(event.any_data)
        elif event.source.get_role_name() == "notification":
            self.said.append(event.source.get_name())

    def hears(self, text):
        GLib.MainContext.default().iteration(False)
        return any(text in said for said in self.said)

    def controls(self):
        controls = below(Atspi.get_desktop(0))
        return [each for each in controls if has(each, "FOCUSABLE")]

    def find(self, name):
        """Waits until it is there and may be used."""
        found = lambda: (each for each in self.controls() if spoken(each) == name)
        return eventually(lambda: next((each for each in found() if has(each, "ENABLED")), None))

    def press(self, name):
        self.find(name).do_action(0)

    def fetch(self, *login):
        url = f"ftp://127.0.0.1:{self.port}/film.mp4"
        return subprocess.run(["curl", "-s", *login, url], capture_output=True, check=False).stdout

    def test_a_share_with_a_login_without_a_look_at_the_screen(self):
        self.desktop.store(folderPath=str(self.folder))
        program = self.desktop.start_server()
        self.find("Start")
        unnamed = [c.get_role_name() for c in self.controls() if not spoken(c)]
        self.assertEqual(unnamed, ["list", "list"])  # of the pickers

        self.press("Require username & password")
        self.press("FTP")
        self.port = free_port()
        for field, text in ("Username", "bob"), ("Password", "s3cret"), ("Port", str(self.port)):
            self.find(field).set_text_contents(text)
        self.press("Start")
        eventually(lambda: self.hears("Serving ftp://bob:s3cret@"))
        eventually(lambda: self.fetch("--user", "bob:s3cret") == b"moving")
        self.assertEqual(self.fetch(), b"")
        self.press("Local link")
        url = f"ftp://bob:s3cret@127.0.0.1:{self.port}/"
        eventually(lambda: self.desktop.clipboard() == url)

        self.press("Stop")
        self.find("Port").set_text_contents("70000")
        self.press("Start")
        eventually(lambda: self.hears("Error: Enter a port between 1 and 65535."))
        self.desktop.end(program)


if __name__ == "__main__":
    unittest.main()
