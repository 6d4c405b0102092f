"""A scripted rigctld-protocol client: sends lines one at a time and prints each reply.

Usage: rig_client.py PORT [--probe] < lines
Each reply is read until its last line (a value line count known per command, or RPRT).
With --probe the WSJT-X-style resolution probe runs after the lines: read f, set
f - f % 100 + 55, read it back, and print PROBE OK or PROBE FAIL with the values.
"""
import socket
import sys

# Lines in a plain reply to each read; everything else ends with an RPRT line.
READ_LINES = {"f": 1, "\\get_freq": 1, "m": 2, "\\get_mode": 2, "v": 1, "\\get_vfo": 1,
              "s": 2, "\\get_split_vfo": 2, "t": 1, "\\get_ptt": 1, "e": 1, "\\get_mem": 1,
              "\\get_powerstat": 1, "\\chk_vfo": 1}


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buf = b""

    def line(self):
        while b"\n" not in self.buf:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("connection closed")
            self.buf += data
        out, self.buf = self.buf.split(b"\n", 1)
        return out.decode()

    def ask(self, command):
        self.sock.sendall((command + "\n").encode())
        word = command.split()[0] if command.split() else ""
        lines = []
        if word == "\\dump_state":
            while True:
                lines.append(self.line())
                if lines[-1] in ("done", ) or lines[-1].startswith("RPRT"):
                    return lines
        want = READ_LINES.get(word)
        while True:
            lines.append(self.line())
            if lines[-1].startswith("RPRT"):
                return lines
            if want is not None and len(lines) == want:
                return lines


def main():
    port = int(sys.argv[1])
    client = Client(port)
    for command in sys.stdin.read().splitlines():
        reply = client.ask(command)
        print(command + " => " + " | ".join(reply))
    if "--probe" in sys.argv:
        f = int(client.ask("f")[0])
        target = f - f % 100 + 55
        set_reply = client.ask("F %d" % target)
        back = int(client.ask("f")[0])
        ok = set_reply == ["RPRT 0"] and back == target
        print("PROBE %s set %d read %d (%s)" % ("OK" if ok else "FAIL", target, back,
                                                " ".join(set_reply)))


if __name__ == "__main__":
    main()
