"""Helpers shared by the local test peers (standard library only)."""

import datetime
import itertools
import json
import os
import signal
import socket
import threading
import time

# How long a "stall" switch keeps the client waiting. Far above any time-out
# a test sets, and short enough that a forgotten connection ends by itself.
STALL_SECONDS = float(os.environ.get("BREVLON_PEER_STALL_SECONDS", "60"))

_counter = itertools.count(1)
_counter_lock = threading.Lock()


def switch_of(address, switches):
    """The switch named by the local part of an address, or None.

    "reject550@example.org" and "reject550+case7@example.org" both select
    "reject550", so parallel tests can tag their addresses.
    """
    if not address:
        return None
    local = address.strip().strip("<>").rsplit("@", 1)[0].lower()
    for word in switches:
        if local == word or local.startswith(word + "+"):
            return word
    return None


def unique_name():
    """A file name stem that sorts by arrival time and never repeats."""
    with _counter_lock:
        n = next(_counter)
    return "%019d-%06d-%d" % (time.time_ns(), n, os.getpid())


def utc_iso(ts=None):
    moment = datetime.datetime.fromtimestamp(
        time.time() if ts is None else ts, tz=datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def atomic_write(path, data):
    """Readers never see a half-written file: write aside, then rename."""
    tmp = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    os.replace(tmp, path)


def write_json(path, value):
    atomic_write(path, json.dumps(value, indent=2, ensure_ascii=False) + "\n")


class JsonLog:
    """Append-only JSON-lines file shared by the threads of one peer."""

    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()
        open(path, "a").close()

    def write(self, record):
        line = json.dumps(record, ensure_ascii=False) + "\n"
        with self._lock, open(self._path, "a", encoding="utf-8") as f:
            f.write(line)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port, timeout=0.5):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout):
            return True
    except OSError:
        return False


def exit_with_parent(pid):
    """Stop this peer when the test run that started it is gone, so a killed
    run does not leave servers behind."""
    if not pid:
        return

    def watch():
        while True:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                os.kill(os.getpid(), signal.SIGTERM)
                return
            except PermissionError:
                pass
            time.sleep(2)

    threading.Thread(target=watch, daemon=True).start()
