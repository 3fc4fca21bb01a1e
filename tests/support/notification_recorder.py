#!/usr/bin/python3
"""A desktop notification service for tests, on the session bus.

It owns org.freedesktop.Notifications and writes the arguments of every Notify call as one JSON
line to LOG, before it answers, so that a caller finds its line as soon as it has the answer.
It answers as a real service does (increasing ids from 1), or with --refuse an error, or with
--silent never. Once it owns the name it prints "ready" on its standard output.

The test's side, on /test/NotificationRecorder, interface test.NotificationRecorder:
InvokeAction(id, key) sends ActionInvoked(id, key) as the service, as a user's click would, and
Settle() sends Settled(), after every signal sent before it. CloseNotification sends
NotificationClosed(id, 3), as a real service does.

Usage: notification_recorder.py [--refuse | --silent] LOG
"""

import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
NOTIFY_SIGNATURE = "susssasa{sv}i"
TEST_INTERFACE = "test.NotificationRecorder"
TEST_PATH = "/test/NotificationRecorder"
CLOSED_BY_CALL = 3

# The D-Bus type of a hint's value, as the caller marshalled it.
HINT_TYPES = {
    dbus.String: "s",
    dbus.Boolean: "b",
    dbus.Byte: "y",
    dbus.Int16: "n",
    dbus.UInt16: "q",
    dbus.Int32: "i",
    dbus.UInt32: "u",
    dbus.Int64: "x",
    dbus.UInt64: "t",
    dbus.Double: "d",
    dbus.ObjectPath: "o",
}


class Notifications(dbus.service.Object):
    def __init__(self, bus, log, mode):
        super().__init__(bus, PATH)
        self.log = log
        self.mode = mode
        self.last_id = 0

    @dbus.service.method(NAME, in_signature=NOTIFY_SIGNATURE, out_signature="u",
                         message_keyword="message", async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints,
               expire_timeout, message, reply, error):
        # A real service refuses other types, whatever dbus-python would convert.
        if message.get_signature() != NOTIFY_SIGNATURE:
            error(dbus.exceptions.DBusException(
                "Notify takes " + NOTIFY_SIGNATURE + ", not " + message.get_signature(),
                name="org.freedesktop.DBus.Error.InvalidArgs"))
            return
        self.last_id += 1
        record = {
            "id": self.last_id,
            "app_name": str(app_name),
            "replaces_id": int(replaces_id),
            "app_icon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(action) for action in actions],
            "hints": {str(key): value for key, value in hints.items()},
            "hint_types": {str(key): HINT_TYPES.get(type(value), type(value).__name__)
                           for key, value in hints.items()},
            "expire_timeout": int(expire_timeout),
        }
        self.log.write(json.dumps(record) + "\n")
        self.log.flush()
        if self.mode == "refuse":
            error(dbus.exceptions.DBusException(
                "notifications are turned off", name=NAME + ".Error.Refused"))
        elif self.mode == "answer":
            reply(dbus.UInt32(self.last_id))

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.NotificationClosed(notification_id, dbus.UInt32(CLOSED_BY_CALL))

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["notification_recorder", "Brenlow tests", "1.0", "1.2"]

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


class TestControl(dbus.service.Object):
    def __init__(self, bus, notifications):
        super().__init__(bus, TEST_PATH)
        self.notifications = notifications

    @dbus.service.method(TEST_INTERFACE, in_signature="us", out_signature="")
    def InvokeAction(self, notification_id, action_key):
        self.notifications.ActionInvoked(notification_id, action_key)

    # Signals come in the order they were sent: once Settled is seen, all before it were too.
    @dbus.service.method(TEST_INTERFACE, in_signature="", out_signature="")
    def Settle(self):
        self.Settled()

    @dbus.service.signal(TEST_INTERFACE, signature="")
    def Settled(self):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    modes = parser.add_mutually_exclusive_group()
    modes.add_argument("--refuse", dest="mode", action="store_const", const="refuse",
                       help="answer every Notify with an error")
    modes.add_argument("--silent", dest="mode", action="store_const", const="silent",
                       help="never answer Notify")
    parser.add_argument("log", help="file to append each Notify call to, a JSON object a line")
    parser.set_defaults(mode="answer")
    arguments = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # The bus going away ends the test that started it, and this with it.
    bus.set_exit_on_disconnect(True)
    with open(arguments.log, "a", encoding="utf-8") as log:
        notifications = Notifications(bus, log, arguments.mode)
        TestControl(bus, notifications)

        def on_name_acquired(name):
            if name == NAME:
                print("ready", flush=True)

        bus.add_signal_receiver(on_name_acquired, signal_name="NameAcquired",
                                dbus_interface="org.freedesktop.DBus")
        # Queued behind an owner that is still going, it is ready once the name is its own.
        bus.request_name(NAME, 0)
        GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
