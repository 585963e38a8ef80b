#!/usr/bin/env python3
"""Holds a loopback port on which nothing listens, for a test that wants no content server at all.

Usage: closed_port.py

Binds 127.0.0.1 on a port the system picks, without listening, and prints the port on the first
line of stdout. A connection to it is refused at once, and no other program can take the port,
until stdin closes (the test's end) and this exits.
"""
import socket
import sys

with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
    s.bind(("127.0.0.1", 0))
    print(s.getsockname()[1], flush=True)
    sys.stdin.read()
