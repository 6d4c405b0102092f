"""The clients of the shared-radio soak: eight connections polling as the station's programs do,
one of them also setting now and then, each reply checked for its shape.

  shared_clients.py PORT SECONDS QUIET

  WSJT-X (2)   v s f m t            every 0.5 s
  fldigi (2)   f m                  every 0.25 s
  CQRLOG (2)   +f +m +v             every 0.5 s
  Log4OM (1)   +\\get_vfo_info VFOA  every 2 s
  a logger (1) f m every 1 s, and after QUIET seconds a set every 20 s (F or M, in turn)

Prints one line a client (its name, replies, sets and their answers) and a line for each fault:
a connection the program closed, a reply of the wrong shape, a set answered other than RPRT 0
or the busy code. A read of a side the radio has not reported yet (RPRT -11, just after the
operator's V) is counted apart. Exits 1 when there was a fault.
"""
import re
import socket
import sys
import time

FREQ = re.compile(r"^[0-9]+$")
MODES = {"LSB", "USB", "AM", "CW", "RTTY", "FM", "None"}
VFOS = {"VFOA", "VFOB", "MEM"}


def plain(lines_wanted, check):
    return ("plain", lines_wanted, check)


# What each read looks like: a plain reply of a known number of lines, or an extended one that
# ends with RPRT.
SHAPES = {
    "f": plain(1, lambda l: FREQ.match(l[0])),
    "m": plain(2, lambda l: l[0] in MODES and FREQ.match(l[1])),
    "v": plain(1, lambda l: l[0] in VFOS),
    "s": plain(2, lambda l: l[0] == "0" and l[1] in VFOS),
    "t": plain(1, lambda l: l[0] == "0"),
    "+f": ("extended", lambda l: l[0] == "get_freq:" and re.match(r"^Frequency: [0-9]+$", l[1])
           and l[-1] == "RPRT 0"),
    "+m": ("extended", lambda l: l[0] == "get_mode:" and l[1].split(": ")[-1] in MODES
           and l[-1] == "RPRT 0"),
    "+v": ("extended", lambda l: l[0] == "get_vfo:" and l[1].split(": ")[-1] in VFOS
           and l[-1] == "RPRT 0"),
    # Every line labelled, the frequency among them, ending in RPRT 0.
    "+\\get_vfo_info VFOA": ("extended", lambda l: l[0].startswith("get_vfo_info:")
                       and any(x.startswith("Freq: ") for x in l) and l[-1] == "RPRT 0"),
}


class Client:
    def __init__(self, name, port, commands, every, setter=False):
        self.name, self.commands, self.every, self.setter = name, commands, every, setter
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buf = b""
        self.replies = 0
        self.unreported = 0
        self.sets = {}
        self.next_at = time.time()
        self.next_set = None
        self.turn = 0

    def line(self):
        while b"\n" not in self.buf:
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("closed by the program")
            self.buf += data
        out, self.buf = self.buf.split(b"\n", 1)
        return out.decode(errors="replace")

    def ask(self, command):
        self.sock.sendall((command + "\n").encode())
        shape = SHAPES[command]
        lines = [self.line()]
        if shape[0] == "plain":
            while len(lines) < shape[1] and not lines[0].startswith("RPRT"):
                lines.append(self.line())
            ok = len(lines) == shape[1] and shape[2](lines)
        else:
            while not lines[-1].startswith("RPRT"):
                lines.append(self.line())
            ok = len(lines) >= 2 and shape[1](lines)
        # Just after the operator's V the radio is on a side it has not reported yet: rigctld's
        # "not available", in the reply's own place.
        if not ok and lines[-1] == "RPRT -11" and len(lines) == (1 if shape[0] == "plain" else 2):
            self.unreported += 1
            ok = True
        self.replies += 1
        return None if ok else "%s: %s gave %r" % (self.name, command, lines)

    def set_now(self):
        self.turn += 1
        command = "F %d" % (7000000 + 1000 * (self.turn % 50)) if self.turn % 2 else "M USB 0"
        self.sock.sendall((command + "\n").encode())
        answer = self.line()
        self.sets[answer] = self.sets.get(answer, 0) + 1
        if answer not in ("RPRT 0", "RPRT -14"):
            return "%s: %s answered %r" % (self.name, command, answer)
        return None


def main():
    port, seconds, quiet = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
    profiles = [("wsjtx-1", ["v", "s", "f", "m", "t"], 0.5), ("wsjtx-2", ["v", "s", "f", "m", "t"], 0.5),
                ("fldigi-1", ["f", "m"], 0.25), ("fldigi-2", ["f", "m"], 0.25),
                ("cqrlog-1", ["+f", "+m", "+v"], 0.5), ("cqrlog-2", ["+f", "+m", "+v"], 0.5),
                ("log4om", ["+\\get_vfo_info VFOA"], 2.0)]
    clients = [Client(n, port, c, e) for n, c, e in profiles]
    logger = Client("logger", port, ["f", "m"], 1.0, setter=True)
    clients.append(logger)
    start = time.time()
    logger.next_set = start + quiet
    faults = []
    live = list(clients)
    while time.time() < start + seconds and live:
        now = time.time()
        for c in list(live):
            try:
                if now >= c.next_at:
                    for command in c.commands:
                        fault = c.ask(command)
                        if fault:
                            faults.append(fault)
                    c.next_at += c.every
                if c.next_set is not None and now >= c.next_set:
                    fault = c.set_now()
                    if fault:
                        faults.append(fault)
                    c.next_set += 20
            except (OSError, ConnectionError) as e:
                faults.append("%s: cut off (%s)" % (c.name, e))
                live.remove(c)
        soonest = min([c.next_at for c in live] + [logger.next_set or float("inf")])
        time.sleep(max(0.0, min(0.05, soonest - time.time())))
    for c in clients:
        sets = " ".join("%s x%d" % (a, n) for a, n in sorted(c.sets.items()))
        print("%s replies %d (side not reported yet: %d)%s" %
              (c.name, c.replies, c.unreported, ", sets: " + sets if c.sets else ""))
    for fault in faults[:50]:
        print("FAULT " + fault)
    if len(faults) > 50:
        print("FAULT ... and %d more" % (len(faults) - 50))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
