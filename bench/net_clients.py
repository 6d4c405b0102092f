"""Network clients for `make bench`, against orvex --listen or rigctld.

  net_clients.py roundtrip PORT COUNT SETTLE   median and 99th percentile of COUNT sequential
                                               "f" round trips, SETTLE seconds after connecting
  net_clients.py poll PORT CLIENTS SECONDS RATE  CLIENTS connections, each asking "f" and "m"
                                               RATE times a second, for SECONDS
  net_clients.py set PORT CLIENTS SECONDS       CLIENTS connections, each sending frequency
                                               sets back to back, each after the last answer
All wait for the server to come up and start again when a connection is lost (the program is
started several times by the timing run before the long one).
"""
import select
import signal
import socket
import sys
import time


def connect(port, give_up):
    while time.time() < give_up:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=2)
        except OSError:
            time.sleep(0.05)
    raise SystemExit("no server on port %d" % port)


def read_lines(sock, buf, count):
    while buf.count(b"\n") < count:
        data = sock.recv(65536)
        if not data:
            raise ConnectionError("closed")
        buf += data
    for _ in range(count):
        buf = buf.split(b"\n", 1)[1]
    return buf


def roundtrip(port, count, settle):
    give_up = time.time() + 600
    while True:
        sock = connect(port, give_up)
        try:
            time.sleep(settle)
            spans = []
            for _ in range(count):
                t0 = time.perf_counter()
                sock.sendall(b"f\n")
                read_lines(sock, b"", 1)
                spans.append(time.perf_counter() - t0)
                time.sleep(0.01)  # a client's pace, well inside what counts as a flood
            break
        except (OSError, ConnectionError):
            sock.close()
    spans.sort()
    print("f_roundtrip_ms %.4f" % (spans[len(spans) // 2] * 1000))
    print("f_roundtrip_p99_ms %.4f" % (spans[int(len(spans) * 0.99) - 1] * 1000))


def poll(port, clients, seconds, rate):
    give_up = time.time() + 600
    socks = {}
    polls = 0

    def report(*_):
        print("polls %d" % polls)
        sys.stdout.flush()
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, report)
    end = None
    next_at = {}
    while end is None or time.time() < end:
        for i in range(clients):
            if i not in socks:
                socks[i] = connect(port, give_up)
                next_at[i] = time.time()
        if end is None and len(socks) == clients:
            end = time.time() + seconds
        now = time.time()
        for i, s in list(socks.items()):
            if now >= next_at[i]:
                try:
                    s.sendall(b"f\nm\n")
                    read_lines(s, b"", 3)
                    polls += 1
                except (OSError, ConnectionError):
                    s.close()
                    del socks[i]
                    continue
                next_at[i] += 1.0 / rate
        wait = min(next_at.values()) - time.time() if next_at else 0.01
        if wait > 0:
            select.select([], [], [], wait)
    print("polls %d" % polls)


def setters(port, clients, seconds):
    give_up = time.time() + 600
    socks = {}
    answers = {}
    end = time.time() + seconds
    turn = 0

    def report(*_):
        print(" ".join("%s=%d" % (a.replace(" ", "_"), n) for a, n in sorted(answers.items())))
        sys.stdout.flush()
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, report)
    while time.time() < end:
        for i in range(clients):
            if i not in socks:
                socks[i] = connect(port, give_up)
                socks[i].setblocking(False)
                socks[i].sendall(b"F 7040000\n")
        ready, _, _ = select.select(list(socks.values()), [], [], 0.5)
        for i, s in list(socks.items()):
            if s not in ready:
                continue
            try:
                data = s.recv(65536)
                if not data:
                    raise ConnectionError("closed")
                for line in data.decode().split("\n"):
                    if line:
                        answers[line] = answers.get(line, 0) + 1
                turn += 1
                s.sendall(("F %d\n" % (7040000 + 10 * (turn % 100))).encode())
            except (OSError, ConnectionError):
                s.close()
                del socks[i]
    report()


if __name__ == "__main__":
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "roundtrip":
        roundtrip(port, int(sys.argv[3]), float(sys.argv[4]))
    elif mode == "set":
        setters(port, int(sys.argv[3]), float(sys.argv[4]))
    else:
        poll(port, int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
