#!/usr/bin/python3
"""Local SMTP submission peer for the test suite.

Listens on 127.0.0.1 only, on ports the system picks, and writes the ports it
got to a ready file. Behaviour per message is chosen by addresses and login
names (see README.md), so tests running in parallel share no state.
"""

import argparse
import asyncio
import base64
import binascii
import signal
import ssl
import logging
import warnings

from aiosmtpd.smtp import SMTP, AuthResult

import peerutil

RCPT_SWITCHES = ("reject550", "defer451", "fail554", "stall", "stalldata", "dropdata")
SENDER_SWITCHES = ("reject550",)
USER_SWITCHES = ("badlogin", "stall")

# Requiring AUTH on the plain port is deliberate: that port exists to test
# the client's TLS-off mode.
warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
logging.getLogger("mail.log").setLevel(logging.ERROR)


class PeerSMTP(SMTP):
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"

    def __init__(self, handler, *, port_kind, implicit_tls, **kwargs):
        super().__init__(handler, **kwargs)
        self.port_kind = port_kind
        self.implicit_tls = implicit_tls

    @property
    def tls_active(self):
        return self.implicit_tls or self._tls_protocol is not None

    def _create_session(self):
        session = super()._create_session()
        session.stall_next_reply = False
        session.auth_user = None
        return session

    async def push(self, status):
        if self.session is not None and self.session.stall_next_reply:
            self.session.stall_next_reply = False
            await asyncio.sleep(peerutil.STALL_SECONDS)
        await super().push(status)

    async def smtp_AUTH(self, arg):
        # An AUTH that arrives in clear text on a TLS port is refused by the
        # base class; log it first so a test can prove its client never sent
        # a password before TLS.
        if self._auth_require_tls and not self.tls_active and arg:
            parts = arg.split()
            self.event_handler.log_auth(self, parts[0].upper(),
                                        _initial_user(parts), "refused-before-tls")
        await super().smtp_AUTH(arg)


def _initial_user(parts):
    """User name carried by an AUTH initial response, when there is one."""
    if len(parts) < 2:
        return None
    try:
        blob = base64.b64decode(parts[1], validate=True)
    except (binascii.Error, ValueError):
        return None
    if parts[0].upper() == "PLAIN":
        fields = blob.split(b"\0")
        return fields[1].decode("utf-8", "replace") if len(fields) == 3 else None
    return blob.decode("utf-8", "replace")


class Handler:
    def __init__(self, spool, auth_log, session_log, user, password):
        self.spool = spool
        self.login_events = peerutil.JsonLog(auth_log)
        self.session_events = peerutil.JsonLog(session_log)
        self.user = user
        self.password = password

    def log_event(self, server, session, event, argument, reply):
        self.session_events.write({
            "time": peerutil.utc_iso(),
            "port": server.port_kind,
            "connection": id(session),
            "user": session.auth_user,
            "helo": session.host_name,
            "event": event,
            "argument": argument,
            "reply": int(reply[:3]) if reply else None,
        })

    def log_auth(self, server, mechanism, user, result):
        self.login_events.write({
            "time": peerutil.utc_iso(),
            "port": server.port_kind,
            "tls": server.tls_active,
            "mechanism": mechanism,
            "user": user,
            "result": result,
        })

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        user = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        switch = peerutil.switch_of(user, USER_SWITCHES)
        known = user == self.user or user.startswith(self.user + "+")
        ok = switch is None and known and password == self.password
        if switch == "stall":
            session.stall_next_reply = True
        self.log_auth(server, mechanism, user, "accepted" if ok else "rejected")
        if ok:
            session.auth_user = user
        # handled=False lets the base class send the 535 reply.
        return AuthResult(success=ok, handled=False, auth_data=user)

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if peerutil.switch_of(address, SENDER_SWITCHES):
            return "550 5.7.1 <%s>: Sender address rejected: not permitted" % address
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 2.1.0 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        reply = await self._rcpt_reply(session, envelope, address, rcpt_options)
        self.log_event(server, session, "rcpt", address, reply)
        return reply

    async def handle_RSET(self, server, session, envelope):
        self.log_event(server, session, "rset", None, "250")
        return "250 OK"

    async def _rcpt_reply(self, session, envelope, address, rcpt_options):
        switch = peerutil.switch_of(address, RCPT_SWITCHES)
        if switch == "reject550":
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        if switch == "defer451":
            return "451 4.7.1 <%s>: Recipient address deferred: try again later" % address
        if switch == "stall":
            await asyncio.sleep(peerutil.STALL_SECONDS)
            return "451 4.4.2 <%s>: Timed out" % address
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(peerutil.switch_of(r, ("fail554",)) for r in envelope.rcpt_tos):
            self.log_event(server, session, "data", None, "554")
            return "554 5.6.0 Transaction failed: message refused"
        stem = peerutil.unique_name()
        content = envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8")
        # The sidecar comes first: whoever sees the .eml also finds its envelope.
        peerutil.write_json("%s/%s.json" % (self.spool, stem), {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_user": session.auth_user,
            "tls": server.tls_active,
            "port": server.port_kind,
            "helo": session.host_name,
            "received_at": peerutil.utc_iso(),
            "eml": stem + ".eml",
        })
        peerutil.atomic_write("%s/%s.eml" % (self.spool, stem), content)
        self.log_event(server, session, "data", None, "250")
        # The message is kept either way: these answer late or never, as a
        # server does whose reply is lost after it took the message.
        if any(peerutil.switch_of(r, ("stalldata",)) for r in envelope.rcpt_tos):
            await asyncio.sleep(peerutil.STALL_SECONDS)
        if any(peerutil.switch_of(r, ("dropdata",)) for r in envelope.rcpt_tos):
            server.transport.close()
            return "421 4.4.2 closing"
        return "250 2.0.0 OK queued as %s" % stem


async def hold_silently(reader, writer):
    """Accepts a connection and never answers: a server that hangs."""
    try:
        await asyncio.sleep(peerutil.STALL_SECONDS)
    finally:
        writer.close()


def server_context(cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    return ctx


async def main(args):
    loop = asyncio.get_running_loop()
    handler = Handler(args.spool, args.auth_log, args.session_log, args.user, args.password)
    certs = args.certs
    server_ctx = server_context(certs + "/server.pem", certs + "/server.key")
    other_ctx = server_context(certs + "/other-server.pem", certs + "/other-server.key")
    wrong_ctx = server_context(certs + "/wrong-host.pem", certs + "/wrong-host.key")

    def factory(kind, starttls_ctx, implicit):
        return lambda: PeerSMTP(
            handler, port_kind=kind, implicit_tls=implicit,
            hostname="localhost", ident="Brevlon test peer",
            tls_context=starttls_ctx, auth_required=True,
            auth_require_tls=starttls_ctx is not None, enable_SMTPUTF8=True,
            authenticator=handler.authenticate, loop=loop)

    ports = {}
    servers = []

    async def listen(name, proto_factory, port=0, ssl_ctx=None):
        server = await loop.create_server(proto_factory, "127.0.0.1", port, ssl=ssl_ctx)
        servers.append(server)
        ports[name] = server.sockets[0].getsockname()[1]

    await listen("starttls", factory("starttls", server_ctx, False))
    await listen("tls", factory("tls", None, True), ssl_ctx=server_ctx)
    await listen("plain", factory("plain", None, False))
    await listen("other_ca", factory("other_ca", None, True), ssl_ctx=other_ctx)
    await listen("wrong_host", factory("wrong_host", None, True), ssl_ctx=wrong_ctx)
    # The client picks implicit TLS by the port number 465; only root may
    # listen there, and only one run at a time.
    try:
        await listen("port465", factory("port465", None, True), port=465, ssl_ctx=server_ctx)
    except OSError:
        pass
    silent = await asyncio.start_server(hold_silently, "127.0.0.1", 0)
    servers.append(silent)
    ports["silent"] = silent.sockets[0].getsockname()[1]

    peerutil.write_json(args.ready, ports)
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    for server in servers:
        server.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--auth-log", required=True)
    parser.add_argument("--session-log", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--parent-pid", type=int, default=0)
    arguments = parser.parse_args()
    peerutil.exit_with_parent(arguments.parent_pid)
    asyncio.run(main(arguments))
