#!/usr/bin/env python3
"""A server that takes connections and then lets its clients down, for the tests of what the
background copy does when the X server or the session manager keeps it waiting.

    stalling_server.py MODE (tcp-display NUMBER-FILE | unix PATH) LOG

MODE says what each client is sent once it has said something (the X11 set-up request, say):
  silent    nothing at all
  trickle   the head of a set-up reply that announces a long one, then zeros, one byte every
            0.2 s, for ever
  garbage   200 bytes that are no reply, after 0.2 s, and then nothing
  close     half of a reply's head after 0.2 s, and then the connection is closed
tcp-display listens on 127.0.0.1 at the port of the first free X display number from 50 on,
and writes that number into NUMBER-FILE; unix listens on the socket PATH. LOG gets a line
"accepted" for each client and "closed" when a client hangs up on it (the server never hangs up
first but in close mode).
"""
import os
import random
import select
import socket
import struct
import sys
import time

mode, kind, where, log_path = sys.argv[1:5]
log = open(log_path, "a", buffering=1)

if kind == "tcp-display":
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    for number in range(50, 200):
        try:
            server.bind(("127.0.0.1", 6000 + number))
            break
        except OSError:
            continue
    else:
        sys.exit("no free X display number for a TCP server")
else:
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(where)
server.listen(8)
if kind == "tcp-display":
    with open(where + ".part", "w") as out:
        out.write(str(number))
    os.rename(where + ".part", where)

# A set-up reply's head: success, protocol 11.0, and a length (in 4-byte units) of 16383.
head = struct.pack("<BBHHH", 1, 0, 11, 0, 16383)
clients = {}  # socket -> [the time it spoke, bytes of head sent, done]
while True:
    waiting = [server] + list(clients)
    ready, _, _ = select.select(waiting, [], [], 0.05)
    now = time.monotonic()
    for s in ready:
        if s is server:
            client, _ = server.accept()
            clients[client] = [None, 0, False]
            log.write("accepted\n")
            continue
        data = s.recv(65536)
        if not data:
            log.write("closed\n")
            del clients[s]
            s.close()
            continue
        if clients[s][0] is None:
            clients[s][0] = now
    for s, state in list(clients.items()):
        spoke, sent, done = state
        if spoke is None or done:
            continue
        if mode == "trickle" and now - spoke >= 0.2 * (sent + 1):
            s.send(head[sent:sent + 1] if sent < len(head) else b"\0")
            state[1] += 1
        elif mode == "garbage" and now - spoke >= 0.2:
            s.send(bytes([0xFF]) + random.randbytes(199))
            state[2] = True
        elif mode == "close" and now - spoke >= 0.2:
            s.send(head[:4])
            s.close()
            del clients[s]
            log.write("hung up\n")
