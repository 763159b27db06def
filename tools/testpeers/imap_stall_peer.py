#!/usr/bin/python3
"""A plain-text IMAP server that answers until a chosen step and then holds
the connection without a word, for testing the client's time-outs.

The login name picks the step that goes unanswered:

  stall-login    the LOGIN command itself
  stall-select   opening the folder (SELECT or EXAMINE)
  stall-search   the SEARCH
  stall-fetch    the first FETCH (after a search that found three messages)

Any other name is refused. Listens on 127.0.0.1 only; standard library only.
"""

import argparse
import asyncio
import re
import signal

import peerutil

GREETING = b"* OK [CAPABILITY IMAP4rev1] Brevlon stalling test peer ready\r\n"
STEPS = {"login": ("LOGIN",), "select": ("SELECT", "EXAMINE"), "search": ("SEARCH", "UID SEARCH"),
         "fetch": ("FETCH", "UID FETCH")}
COMMAND = re.compile(rb"^(\S+) (UID \S+|\S+)(?: (.*))?$", re.IGNORECASE)


def login_name(arguments):
    parts = re.findall(rb'"((?:[^"\\]|\\.)*)"|(\S+)', arguments or b"")
    if not parts:
        return ""
    quoted, atom = parts[0]
    return (quoted or atom).decode("utf-8", "replace").lower()


def answer(command, tag):
    """The replies of a server that has one folder of three messages."""
    ok = tag + b" OK done\r\n"
    if command == "CAPABILITY":
        return b"* CAPABILITY IMAP4rev1\r\n" + ok
    if command == "LIST":
        return b'* LIST (\\Noselect) "/" ""\r\n' + ok
    if command in ("SELECT", "EXAMINE"):
        return (b"* 3 EXISTS\r\n* 0 RECENT\r\n* FLAGS (\\Seen)\r\n* OK [UIDVALIDITY 1] ok\r\n"
                b"* OK [UIDNEXT 4] ok\r\n" + tag + b" OK [READ-ONLY] done\r\n")
    if command in ("SEARCH", "UID SEARCH"):
        return b"* SEARCH 1 2 3\r\n" + ok
    if command in ("NOOP", "CLOSE", "CHECK"):
        return ok
    return tag + b" BAD not offered by this peer\r\n"


async def session(reader, writer):
    stall_at = None
    try:
        writer.write(GREETING)
        await writer.drain()
        while True:
            line = await reader.readline()
            if not line:
                return
            match = COMMAND.match(line.rstrip(b"\r\n"))
            if not match:
                writer.write(b"* BAD no tag\r\n")
                await writer.drain()
                continue
            tag, command, arguments = match.group(1), match.group(2).upper().decode(), match.group(3)
            if command == "LOGIN":
                name = login_name(arguments)
                step = name[len("stall-"):] if name.startswith("stall-") else None
                if step not in STEPS:
                    writer.write(tag + b" NO [AUTHENTICATIONFAILED] unknown user\r\n")
                    await writer.drain()
                    continue
                stall_at = STEPS[step]
            if stall_at and command in stall_at:
                await asyncio.sleep(peerutil.STALL_SECONDS)
                return
            if command == "LOGOUT":
                writer.write(b"* BYE logging out\r\n" + tag + b" OK done\r\n")
                await writer.drain()
                return
            if command == "LOGIN":
                reply = tag + b" OK [CAPABILITY IMAP4rev1] logged in\r\n"
            elif command == "AUTHENTICATE":
                reply = tag + b" NO use LOGIN\r\n"
            else:
                reply = answer(command, tag)
            writer.write(reply)
            await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        writer.close()


async def main(args):
    loop = asyncio.get_running_loop()
    server = await asyncio.start_server(session, "127.0.0.1", 0)
    peerutil.write_json(args.ready, {"stall": server.sockets[0].getsockname()[1]})
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    server.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--parent-pid", type=int, default=0)
    arguments = parser.parse_args()
    peerutil.exit_with_parent(arguments.parent_pid)
    asyncio.run(main(arguments))
