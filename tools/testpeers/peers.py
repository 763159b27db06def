#!/usr/bin/python3
"""Starts and stops the local test peers.

  peers.py start DIR [--parent-pid PID]   start every peer, write DIR/env.sh
  peers.py stop DIR                       stop the peers started in DIR

Every peer listens on 127.0.0.1 only, on free ports. With --parent-pid the
peers also stop by themselves once that process is gone.
"""

import argparse
import json
import os
import shlex
import signal
import subprocess
import sys
import time

import mailbox_seed as seed
import peerutil

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # aiosmtpd is packaged for the system Python only

SMTP_USER = "brevlon-sender"
SMTP_PASSWORD = "Smtp-Test pass#1"
IMAP_USER = "brevlon-mailbox"
IMAP_PASSWORD = "Imap-Test pass#2"
API_KEY = "SG.brevlon-test-peer-key"
START_TIMEOUT = 30


def _start_time(pid):
    """Kernel start time of a process, to tell it from a later one that got
    the same pid."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return None if fields[0] == "Z" else fields[19]
    except (OSError, IndexError):
        return None


def _spawn(directory, name, argv, pids):
    log = open(os.path.join(directory, name + ".log"), "ab")
    process = subprocess.Popen(argv, cwd=HERE, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=log, start_new_session=True)
    pids[name] = {"pid": process.pid, "start": _start_time(process.pid)}
    peerutil.write_json(os.path.join(directory, "pids.json"), pids)
    return process


def _wait_ready(directory, processes):
    deadline = time.monotonic() + START_TIMEOUT
    ready = {}
    while len(ready) < len(processes):
        for name, process in processes.items():
            path = os.path.join(directory, name + ".ready.json")
            if name not in ready and os.path.exists(path):
                with open(path) as f:
                    ready[name] = json.load(f)
            elif name not in ready and process.poll() is not None:
                raise RuntimeError("%s peer exited with status %s:\n%s" % (
                    name, process.returncode, _tail(os.path.join(directory, name + ".log"))))
        if time.monotonic() > deadline:
            missing = sorted(set(processes) - set(ready))
            raise RuntimeError("peers not ready after %ds: %s" % (START_TIMEOUT, missing))
        time.sleep(0.05)
    for name, info in ready.items():
        for key, port in info.items():
            if isinstance(port, int) and not peerutil.port_open(port, timeout=2):
                raise RuntimeError("%s peer port %s (%d) refuses connections" % (name, key, port))
    return ready


def _tail(path, lines=30):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def start(directory, parent_pid):
    directory = os.path.abspath(directory)
    os.makedirs(directory, exist_ok=True)
    certs = os.path.join(directory, "certs")
    subprocess.run(["bash", os.path.join(HERE, "make_certs.sh"), certs], check=True)
    smtp_spool = os.path.join(directory, "smtp", "spool")
    api_spool = os.path.join(directory, "api", "spool")
    for path in (smtp_spool, api_spool):
        os.makedirs(path, exist_ok=True)
    parent = ["--parent-pid", str(parent_pid)] if parent_pid else []
    ready_file = lambda name: os.path.join(directory, name + ".ready.json")  # noqa: E731

    pids = {}
    processes = {
        "smtp": _spawn(directory, "smtp", [
            PYTHON, "smtp_peer.py", "--certs", certs, "--spool", smtp_spool,
            "--auth-log", os.path.join(directory, "smtp", "auth.jsonl"),
            "--session-log", os.path.join(directory, "smtp", "session.jsonl"),
            "--user", SMTP_USER, "--password", SMTP_PASSWORD,
            "--ready", ready_file("smtp")] + parent, pids),
        "api": _spawn(directory, "api", [
            PYTHON, "api_peer.py", "--spool", api_spool, "--certs", certs,
            "--requests-log", os.path.join(directory, "api", "requests.jsonl"),
            "--key", API_KEY, "--ready", ready_file("api")] + parent, pids),
        "imap": _spawn(directory, "imap", [
            PYTHON, "imap_peer.py", "--work", os.path.join(directory, "imap"),
            "--certs", certs, "--user", IMAP_USER + ":" + IMAP_PASSWORD,
            "--user", SMTP_USER + ":" + SMTP_PASSWORD,
            "--ready", ready_file("imap")] + parent, pids),
        "imap_stall": _spawn(directory, "imap_stall", [
            PYTHON, "imap_stall_peer.py", "--ready", ready_file("imap_stall")] + parent, pids),
    }
    try:
        ready = _wait_ready(directory, processes)
    except RuntimeError:
        stop(directory)
        raise
    write_env(directory, certs, ready)


def write_env(directory, certs, ready):
    smtp, api, imap = ready["smtp"], ready["api"], ready["imap"]
    with open(imap["manifest"]) as f:
        folders = json.load(f)["folders"]

    def folder(name):
        return folders[name]

    env = {
        "BREVLON_TEST_PEERS_DIR": directory,
        "BREVLON_TEST_PEERS_REQUIRED": "1",
        "BREVLON_PEER_STALL_SECONDS": "%g" % peerutil.STALL_SECONDS,
        "BREVLON_TEST_CA": os.path.join(certs, "ca.pem"),
        "BREVLON_TEST_CA_BUNDLE": os.path.join(certs, "ca-bundle.pem"),
        "BREVLON_OTHER_CA": os.path.join(certs, "other-ca.pem"),
        "BREVLON_SILENT_PORT": smtp["silent"],
        "BREVLON_SMTP_STARTTLS_PORT": smtp["starttls"],
        "BREVLON_SMTP_TLS_PORT": smtp["tls"],
        "BREVLON_SMTP_PLAIN_PORT": smtp["plain"],
        "BREVLON_SMTP_OTHER_CA_PORT": smtp["other_ca"],
        "BREVLON_SMTP_WRONG_HOST_PORT": smtp["wrong_host"],
        "BREVLON_SMTP_USER": SMTP_USER,
        "BREVLON_SMTP_PASSWORD": SMTP_PASSWORD,
        "BREVLON_SMTP_SPOOL": os.path.join(directory, "smtp", "spool"),
        "BREVLON_SMTP_AUTH_LOG": os.path.join(directory, "smtp", "auth.jsonl"),
        "BREVLON_SMTP_SESSION_LOG": os.path.join(directory, "smtp", "session.jsonl"),
        "BREVLON_API_PORT": api["http"],
        "BREVLON_API_BASE_URL": "http://127.0.0.1:%d/v3" % api["http"],
        "BREVLON_API_KEY": API_KEY,
        "BREVLON_API_TLS_BASE_URL": "https://127.0.0.1:%d/v3" % api["https"],
        "BREVLON_API_WRONG_HOST_BASE_URL": "https://127.0.0.1:%d/v3" % api["wrong_host"],
        "BREVLON_API_REDIRECT_PORT": api["redirect_target"],
        "BREVLON_API_SPOOL": os.path.join(directory, "api", "spool"),
        "BREVLON_API_REQUEST_LOG": os.path.join(directory, "api", "requests.jsonl"),
        "BREVLON_IMAP_TLS_PORT": imap["tls"],
        "BREVLON_IMAP_STARTTLS_PORT": imap["starttls"],
        "BREVLON_IMAP_USER": IMAP_USER,
        "BREVLON_IMAP_PASSWORD": IMAP_PASSWORD,
        "BREVLON_IMAP_SEEDED_FOLDER": seed.SEEDED_FOLDER,
        "BREVLON_IMAP_SEEDED_COUNT": folder(seed.SEEDED_FOLDER)["count"],
        "BREVLON_IMAP_SEEDED_UNSUB_COUNT": folder(seed.SEEDED_FOLDER)["matching_count"],
        "BREVLON_IMAP_SEEDED_ADDRESSES": ",".join(folder(seed.SEEDED_FOLDER)["addresses"]),
        "BREVLON_IMAP_INBOX_COUNT": folder("INBOX")["count"],
        "BREVLON_IMAP_INBOX_UNSUB_COUNT": folder("INBOX")["matching_count"],
        "BREVLON_IMAP_INBOX_ADDRESSES": ",".join(folder("INBOX")["addresses"]),
        "BREVLON_IMAP_NOADDR_FOLDER": seed.NO_ADDRESS_FOLDER,
        "BREVLON_IMAP_NOADDR_COUNT": folder(seed.NO_ADDRESS_FOLDER)["matching_count"],
        "BREVLON_IMAP_NOMATCH_FOLDER": seed.NO_MATCH_FOLDER,
        "BREVLON_IMAP_MANIFEST": imap["manifest"],
        "BREVLON_IMAP_LOG": imap["log"],
        "BREVLON_IMAP_STALL_PORT": ready["imap_stall"]["stall"],
    }
    if "port465" in smtp:
        env["BREVLON_SMTP_PORT_465"] = smtp["port465"]
    text = "".join("export %s=%s\n" % (k, shlex.quote(str(v))) for k, v in env.items())
    peerutil.atomic_write(os.path.join(directory, "env.sh"), text)


def stop(directory):
    path = os.path.join(os.path.abspath(directory), "pids.json")
    try:
        with open(path) as f:
            pids = json.load(f)
    except (OSError, ValueError):
        return
    # Each peer leads its own process group (Dovecot's children included);
    # only groups whose leader is still the process we started are signalled.
    alive = {name: info for name, info in pids.items()
             if info["start"] and _start_time(info["pid"]) == info["start"]}
    for info in alive.values():
        _signal_group(info["pid"], signal.SIGTERM)
    deadline = time.monotonic() + 10
    while alive and time.monotonic() < deadline:
        alive = {n: i for n, i in alive.items() if _start_time(i["pid"]) == i["start"]}
        time.sleep(0.1)
    for info in alive.values():
        _signal_group(info["pid"], signal.SIGKILL)
    os.remove(path)


def _signal_group(pid, sig):
    try:
        os.killpg(pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("directory")
    parser.add_argument("--parent-pid", type=int, default=0)
    args = parser.parse_args()
    if args.action == "start":
        try:
            start(args.directory, args.parent_pid)
        except (RuntimeError, subprocess.CalledProcessError) as e:
            sys.exit("test peers failed to start: %s" % e)
    else:
        stop(args.directory)


if __name__ == "__main__":
    main()
