#!/usr/bin/env python3
"""Asks an X window to close, as its close box does: sends it WM_DELETE_WINDOW (a
WM_PROTOCOLS client message), the message a window manager sends on a click of the close box.

Usage: x_close_window.py <window id>   (on the display named by DISPLAY)
"""
import ctypes
import ctypes.util
import struct
import sys


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


def main():
    window = int(sys.argv[1], 0)
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_intern_atom.restype = Cookie
    xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
                                    ctypes.c_char_p]
    xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(ctypes.c_uint32)
    xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
    xcb.xcb_send_event.restype = Cookie
    xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                   ctypes.c_uint32, ctypes.c_char_p]
    xcb.xcb_flush.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]

    conn = xcb.xcb_connect(None, None)
    if not conn or xcb.xcb_connection_has_error(conn):
        return 1

    def atom(name):
        reply = xcb.xcb_intern_atom_reply(conn, xcb.xcb_intern_atom(conn, 0, len(name), name),
                                          None)
        return reply[2] if reply else 0  # response, sequence, length, then the atom

    protocols, delete = atom(b"WM_PROTOCOLS"), atom(b"WM_DELETE_WINDOW")
    if not protocols or not delete:
        return 1
    # xcb_client_message_event_t: type 33, format 32, sequence, window, message type, data.
    event = struct.pack("=BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    xcb.xcb_send_event(conn, 0, window, 0, event)
    # A round trip: the server has handled the message before the connection ends.
    atom(b"WM_PROTOCOLS")
    xcb.xcb_disconnect(conn)
    return 0


if __name__ == "__main__":
    sys.exit(main())
