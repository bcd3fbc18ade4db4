#!/usr/bin/python3
"""Clicks on a headless mutter as a person would, through the compositor's own remote-desktop
interface, so the click goes wherever the compositor sends it (native or X11 window).
    mutter_pointer.py X,Y [X,Y ...]   one left click at each point of the virtual monitor
"""
import sys
import time

from gi.repository import Gio, GLib

BUS = Gio.bus_get_sync(Gio.BusType.SESSION, None)
BTN_LEFT = 0x110


def call(name, path, interface, method, args=None, reply=None):
    return BUS.call_sync(name, path, interface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


def main():
    points = [tuple(int(v) for v in p.split(',')) for p in sys.argv[1:]]
    rd = 'org.gnome.Mutter.RemoteDesktop'
    session = call(rd, '/org/gnome/Mutter/RemoteDesktop', rd, 'CreateSession',
                   reply='(o)').unpack()[0]
    session_id = call(rd, session, 'org.freedesktop.DBus.Properties', 'Get',
                      GLib.Variant('(ss)', (rd + '.Session', 'SessionId')),
                      reply='(v)').unpack()[0]
    sc = 'org.gnome.Mutter.ScreenCast'
    cast = call(sc, '/org/gnome/Mutter/ScreenCast', sc, 'CreateSession',
                GLib.Variant('(a{sv})', ({'remote-desktop-session-id':
                                          GLib.Variant('s', session_id)},)),
                reply='(o)').unpack()[0]
    # Absolute positions are given on a stream: the whole virtual monitor.
    stream = call(sc, cast, sc + '.Session', 'RecordMonitor',
                  GLib.Variant('(sa{sv})', ('', {})), reply='(o)').unpack()[0]
    call(rd, session, rd + '.Session', 'Start')
    time.sleep(0.5)
    for x, y in points:
        call(rd, session, rd + '.Session', 'NotifyPointerMotionAbsolute',
             GLib.Variant('(sdd)', (stream, float(x), float(y))))
        time.sleep(0.2)
        for pressed in (True, False):
            call(rd, session, rd + '.Session', 'NotifyPointerButton',
                 GLib.Variant('(ib)', (BTN_LEFT, pressed)))
            time.sleep(0.1)
        time.sleep(0.3)
    call(rd, session, rd + '.Session', 'Stop')


if __name__ == '__main__':
    main()
