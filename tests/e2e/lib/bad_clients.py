"""Network clients that misbehave, for the fault cases of the shared radio.

Usage: bad_clients.py PORT random|connects|unread
  random    1 MB of random bytes as fast as the program takes them; prints "cut off" once the
            program has closed the connection, "served all" if it took everything.
  connects  1000 connections opened and closed at once; prints "connects done".
  unread    commands whose replies are never read; prints "cut off" when the program closes.
  read      one well-behaved client: "f" asked, its answer printed as "after: <answer>".
"""
import os
import socket
import sys
import time


def fresh_read(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.sendall(b"f\n")
    answer = s.recv(100).decode().strip()
    s.close()
    return answer


def until_closed(s, payload, seconds=30):
    """Send payload; True when the program closes the connection before it is all taken."""
    s.settimeout(seconds)
    try:
        s.sendall(payload)
        # Everything taken: the program may still close after reading the last of it.
        s.shutdown(socket.SHUT_WR)
        while s.recv(65536):
            pass
        return True
    except (BrokenPipeError, ConnectionResetError):
        return True
    except socket.timeout:
        return False
    except OSError:  # reset under the sending, or no connection left to shut
        return True


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    if mode == "random":
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        print("cut off" if until_closed(s, os.urandom(1 << 20)) else "served all")
    elif mode == "connects":
        for _ in range(1000):
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            s.close()
        print("connects done")
    elif mode == "unread":
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.settimeout(30)
        cut = False
        try:
            for _ in range(400):  # 400 lines a second is within the rate a client may send
                s.sendall(b"\\dump_state\n" * 10)
                time.sleep(0.025)
        except (BrokenPipeError, ConnectionResetError):
            cut = True
        if not cut:
            # Closed by the program: the replies it sent are still here, then the end.
            s.settimeout(5)
            try:
                while s.recv(65536):
                    pass
                cut = True
            except (ConnectionResetError,):
                cut = True
            except socket.timeout:
                cut = False
        print("cut off" if cut else "still connected")
    elif mode == "read":
        print("after: " + fresh_read(port))


if __name__ == "__main__":
    main()
