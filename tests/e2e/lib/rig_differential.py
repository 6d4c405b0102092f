"""The same command lines to two rigctld-protocol servers; their replies must have the same shape.

Usage: rig_differential.py OURS_PORT REFERENCE_PORT DIFFERENCES_FILE < lines
A reply is what arrives until the server has been quiet for a moment. Its shape: one item a line
(or an extended form's separator), an RPRT line whole, an extended item by its key, any other
item as a value. A line named in DIFFERENCES_FILE (the client's line, a tab, the reason) may
differ. Prints one line a command; exits 1 when an unlisted reply differs in shape.
"""
import re
import socket
import sys
import time

QUIET = 0.3  # seconds of silence that end a reply
LONGEST = 5.0


def shape(reply):
    items = re.split(r"[\n;|]", reply)
    if items and items[-1] == "":
        items.pop()
    out = []
    for item in items:
        if item.startswith("RPRT "):
            out.append(item)
        elif ":" in item:
            out.append(item[: item.index(":") + 1])
        else:
            out.append("value")
    return out


class Server:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)

    def ask(self, line):
        self.sock.sendall((line + "\n").encode())
        reply = b""
        end = time.monotonic() + LONGEST
        self.sock.settimeout(QUIET)
        while time.monotonic() < end:
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                if reply or line.lstrip("+;|,")[:1] not in ("M", "F", "V", "E"):
                    break
                continue  # a set takes a while before its answer
            if not data:
                break
            reply += data
        return reply.decode(errors="replace").replace("\0", "")


def main():
    ours, reference = Server(int(sys.argv[1])), Server(int(sys.argv[2]))
    listed = {}
    with open(sys.argv[3]) as f:
        for row in f:
            row = row.rstrip("\n")
            if row and not row.startswith("#"):
                line, reason = row.split("\t", 1)
                listed[line] = reason
    failures = 0
    for line in sys.stdin.read().splitlines():
        a, b = ours.ask(line), reference.ask(line)
        same = shape(a) == shape(b)
        if same:
            print("SAME %s" % line)
        elif line in listed:
            print("LISTED %s: %s" % (line, listed[line]))
        else:
            failures += 1
            print("DIFFERENT %s\n  ours: %r\n  rigctld: %r" % (line, a, b))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
