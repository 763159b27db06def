#!/usr/bin/python3
"""Local fake of the mail provider's v3 HTTP API for the test suite.

HTTP on 127.0.0.1, plus HTTPS listeners (one with a certificate of the test
CA, one with a certificate for another host name) and a second plain port
that redirects are sent to. Checks the Bearer key and the shape of mail-send
bodies, spools every accepted mail send, and reports the accepted messages
back through the message-activity endpoint. Error answers are chosen per
request by the key or by the recipient address (see README.md).
"""

import argparse
import base64
import datetime
import json
import os
import re
import signal
import socket
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import peerutil

# Chosen by a recipient local part ("http429+t3@example.org") or by the key
# "<test key>.<switch>".
ERROR_SWITCHES = ("http400json", "http400text", "http400auth", "http401", "http403",
                  "http429", "http500", "http200", "noid", "stall", "badjson",
                  "stallaccept", "dropaccept")
KEY_ONLY_SWITCHES = ("trackingon", "trackingoff", "trackingnoflag", "badmessages",
                     "listshape", "fill", "redirect")

# Recipient local parts that decide what the activity endpoint reports for
# an accepted message; anything else is reported as delivered.
ACTIVITY_EVENTS = {
    "processing": ["processed"],
    "advancing": ["processed", "delivered", "open", "click"],
    "delivered": ["processed", "delivered"],
    "open": ["processed", "delivered", "open"],
    "click": ["processed", "delivered", "open", "click"],
    "bounce": ["processed", "bounce"],
    "not_delivered": ["processed", "dropped"],
}
# The documented list answer: a status and counts, no events.
LIST_STATUS = {"processing": "processed", "bounce": "not_delivered",
               "not_delivered": "not_delivered"}
# Longest first, so "not_delivered" is not read as something shorter.
ACTIVITY_SWITCHES = tuple(sorted(ACTIVITY_EVENTS, key=len, reverse=True))

MAX_LIMIT = 1000
EQUALS_TERM = re.compile(r'^(from_email|to_email|msg_id)="([^"]*)"$')
RANGE_TERM = re.compile(
    r'^last_event_time BETWEEN TIMESTAMP "([^"]+)" AND TIMESTAMP "([^"]+)"$')


def error_body(message, field=None):
    return {"errors": [{"message": message, "field": field, "help": None}]}


class Store:
    """Accepted mail sends, kept in memory for the activity endpoint and
    written to the spool for the tests."""

    def __init__(self, spool):
        self.spool = spool
        self.lock = threading.Lock()
        self.messages = []

    def accept(self, body):
        message_id = base64.urlsafe_b64encode(os.urandom(16)).decode().rstrip("=")
        now = time.time()
        peerutil.write_json(os.path.join(self.spool, peerutil.unique_name() + ".json"), {
            "message_id": message_id,
            "received_at": peerutil.utc_iso(now),
            "body": body,
        })
        activity = []
        for personalization in body["personalizations"]:
            subject = personalization.get("subject", body.get("subject", ""))
            for sub_name, value in personalization.get("substitutions", {}).items():
                subject = subject.replace(sub_name, value)
            for to in personalization["to"]:
                # Like the real API: the send's id plus a per-recipient suffix.
                reported_id = "%s.filterdrecv-%d-%d" % (message_id, os.getpid(), len(activity))
                activity.append(self._activity(reported_id, body["from"]["email"],
                                               to["email"], subject, now))
        with self.lock:
            self.messages.extend(activity)
        return message_id

    @staticmethod
    def _activity(message_id, sender, recipient, subject, sent_at):
        switch = peerutil.switch_of(recipient, ACTIVITY_SWITCHES) or "delivered"
        events = []
        for i, name in enumerate(ACTIVITY_EVENTS[switch]):
            event = {"event_name": name, "processed": peerutil.utc_iso(sent_at + i)}
            if name == "bounce":
                event["reason"] = "550 5.1.1 The email account does not exist"
                event["bounce_type"] = "bounce"
            if name == "dropped":
                event["reason"] = "Invalid"
            if name in ("open", "click"):
                event["http_user_agent"] = "Mozilla/5.0 (Brevlon test peer)"
            if name == "click":
                event["url"] = "https://example.org/landing"
            events.append(event)
        return {
            "msg_id": message_id,
            "from_email": sender,
            "to_email": recipient,
            "subject": subject,
            "status": switch,
            "opens_count": sum(e["event_name"] == "open" for e in events),
            "clicks_count": sum(e["event_name"] == "click" for e in events),
            "last_event_time": events[-1]["processed"][:19] + "Z",
            "events": events,
        }

    def find(self, filters, since, until, limit):
        with self.lock:
            found = [m for m in reversed(self.messages)
                     if all(m[k] == v for k, v in filters.items())
                     and since <= m["last_event_time"][:10] <= until]
            found = found[:limit]
            # An "advancing" message shows one more of its events at every poll.
            shown = []
            for m in found:
                if m["status"] == "advancing":
                    m["polls"] = m.get("polls", 0) + 1
                    events = m["events"][:m["polls"]]
                    m = dict(m, events=events, status=_status_of(events),
                             opens_count=sum(e["event_name"] == "open" for e in events),
                             clicks_count=sum(e["event_name"] == "click" for e in events),
                             last_event_time=events[-1]["processed"][:19] + "Z")
                    m.pop("polls")
                shown.append(m)
        return shown


def _status_of(events):
    last = events[-1]["event_name"]
    return {"processed": "processing", "dropped": "not_delivered"}.get(last, last)


def list_shape(message):
    """The documented list form of a message: no events, counts only."""
    shaped = {k: v for k, v in message.items() if k != "events"}
    shaped["status"] = LIST_STATUS.get(message["status"], "delivered")
    return shaped


def fillers(sender, count):
    """Messages of other recipients of the same sender, up to the limit."""
    now = peerutil.utc_iso()
    return [{"msg_id": "filler%06d.filterdrecv-0-0" % i, "from_email": sender or "filler@example.org",
             "to_email": "filler%d@example.org" % i, "subject": "filler", "status": "delivered",
             "opens_count": 0, "clicks_count": 0, "last_event_time": now[:19] + "Z", "events": []}
            for i in range(count)]


def mail_send_errors(body):
    """Shape checks of a mail-send body; each failure is (message, field)."""
    if not isinstance(body, dict):
        return [("Request body must be a JSON object", None)]
    errors = []
    personalizations = body.get("personalizations")
    if not isinstance(personalizations, list) or not personalizations:
        errors.append(("The personalizations field is required and must have at "
                       "least one personalization.", "personalizations"))
        personalizations = []
    for i, p in enumerate(personalizations):
        field = "personalizations.%d" % i
        if not isinstance(p, dict):
            errors.append(("Each personalization must be an object", field))
            continue
        tos = p.get("to")
        if not isinstance(tos, list) or not tos:
            errors.append(("The to array is required for all personalization objects, "
                           "and must have at least one email object with a valid email "
                           "address.", field + ".to"))
            tos = []
        for j, to in enumerate(tos):
            if not isinstance(to, dict) or not _is_address(to.get("email")):
                errors.append(("Does not contain a valid address.", "%s.to.%d.email" % (field, j)))
            elif "name" in to and not isinstance(to["name"], str):
                errors.append(("The name must be a string.", "%s.to.%d.name" % (field, j)))
        subs = p.get("substitutions", {})
        if not isinstance(subs, dict) or not all(
                isinstance(k, str) and isinstance(v, str) for k, v in subs.items()):
            errors.append(("Substitutions must be an object of strings.",
                           field + ".substitutions"))
        if "subject" not in p and "subject" not in body:
            errors.append(("The subject is required.", "subject"))
        elif not isinstance(p.get("subject", body.get("subject")), str):
            errors.append(("The subject must be a string.", field + ".subject"))
    sender = body.get("from")
    if not isinstance(sender, dict) or not _is_address(sender.get("email")):
        errors.append(("The from object must be provided for every email send. It is "
                       "an object that requires the email parameter.", "from"))
    elif "name" in sender and not isinstance(sender["name"], str):
        errors.append(("The name must be a string.", "from.name"))
    content = body.get("content")
    if not isinstance(content, list) or not content:
        errors.append(("Unless a valid template_id is provided, the content parameter "
                       "is required.", "content"))
    else:
        types = []
        for k, part in enumerate(content):
            if (not isinstance(part, dict) or not isinstance(part.get("type"), str)
                    or not isinstance(part.get("value"), str) or not part["value"]):
                errors.append(("Each content part needs a type and a non-empty value.",
                               "content.%d" % k))
            else:
                types.append(part["type"])
        if "text/plain" in types and types.index("text/plain") != 0:
            errors.append(("If present, text/plain must be first, followed by "
                           "text/html.", "content"))
    if "reply_to" in body and (not isinstance(body["reply_to"], dict)
                               or not _is_address(body["reply_to"].get("email"))):
        errors.append(("The reply_to email does not contain a valid address.",
                       "reply_to.email"))
    headers = body.get("headers", {})
    if not isinstance(headers, dict) or not all(
            isinstance(k, str) and isinstance(v, str) for k, v in headers.items()):
        errors.append(("Headers must be an object of strings.", "headers"))
    return errors


def _is_address(value):
    return isinstance(value, str) and re.fullmatch(r"[^@\s]+@[^@\s]+\.[^@\s]+", value) is not None


def parse_activity_query(text):
    """The filters and date range of an activity query; ValueError if any
    part of it is not understood."""
    filters, since, until = {}, "0000-00-00", "9999-99-99"
    if not text:
        return filters, since, until
    rest = text
    match = re.search(r'last_event_time BETWEEN TIMESTAMP "[^"]+" AND TIMESTAMP "[^"]+"', rest)
    if match:
        since, until = RANGE_TERM.match(match.group(0)).groups()
        since, until = since[:10], until[:10]
        for day in (since, until):
            datetime.date.fromisoformat(day)
        rest = (rest[:match.start()] + "\0" + rest[match.end():])
    for term in rest.split(" AND "):
        if term == "\0":
            continue
        m = EQUALS_TERM.match(term)
        if not m:
            raise ValueError("Invalid query term: %s" % term.replace("\0", "<range>"))
        filters[m.group(1)] = m.group(2)
    return filters, since, until


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "BrevlonTestPeer/1"
    store = None
    key = None
    requests_log = None
    redirect_port = None

    def log_message(self, fmt, *args):
        pass

    # -- plumbing -------------------------------------------------------

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0") or 0))

    def _send(self, status, body=None, headers=None, content_type="application/json"):
        if isinstance(body, (dict, list)):
            data = json.dumps(body).encode()
        elif isinstance(body, str):
            data = body.encode()
        else:
            data = body or b""
        self.send_response(status)
        if data:
            self.send_header("Content-Type", content_type)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self._log(status)

    def _log(self, status):
        url = urllib.parse.urlsplit(self.path)
        self.requests_log.write({
            "time": peerutil.utc_iso(),
            "method": self.command,
            "path": url.path,
            "query": urllib.parse.parse_qs(url.query, keep_blank_values=True),
            "auth": self._auth_state,
            "port": self.server.server_address[1],
            "content_type": self.headers.get("Content-Type"),
            "status": status,
        })

    def _key_switch(self):
        """(authorised, switch) from the Authorization header."""
        header = self.headers.get("Authorization", "")
        if not header.startswith("Bearer "):
            self._auth_state = "missing" if not header else "malformed"
            return False, None
        key = header[len("Bearer "):]
        if key == self.key:
            self._auth_state = "ok"
            return True, None
        prefix = self.key + "."
        if key.startswith(prefix) and key[len(prefix):] in ERROR_SWITCHES + KEY_ONLY_SWITCHES:
            self._auth_state = "ok"
            return True, key[len(prefix):]
        self._auth_state = "wrong-key"
        return False, None

    def _error_switch(self, switch):
        """Answers for a selected error switch; False when it is not one."""
        if switch == "stall":
            self._log("stalled")
            time.sleep(peerutil.STALL_SECONDS)
            self.close_connection = True
            return True
        if switch == "http400json":
            self._send(400, error_body("The from email does not contain a valid address.",
                                       "from.email"))
        elif switch == "http400text":
            self._send(400, "Bad Request: the request could not be read", content_type="text/plain")
        elif switch == "http400auth":
            self._send(400, error_body("authorization required"))
        elif switch == "http401":
            self._send(401, error_body("The provided authorization grant is invalid, "
                                       "expired, or revoked"))
        elif switch == "http403":
            self._send(403, error_body("access forbidden"))
        elif switch == "http429":
            self._send(429, error_body("too many requests"),
                       headers={"X-RateLimit-Remaining": "0", "Retry-After": "1"})
        elif switch == "http500":
            self._send(500, error_body("internal server error"))
        elif switch == "badjson":
            self._send(200, "<html>not json</html>", content_type="text/html")
        else:
            return False
        return True

    # -- endpoints ------------------------------------------------------

    def do_POST(self):
        self._auth_state = "unchecked"
        body_bytes = self._read_body()
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/v3/mail/send":
            return self._send(404, error_body("not found"))
        authorised, switch = self._key_switch()
        if not authorised:
            return self._error_switch("http401")
        if self._error_switch(switch):
            return
        if not self.headers.get("Content-Type", "").lower().startswith("application/json"):
            return self._send(400, error_body("Content-Type should be application/json.",
                                              "content-type"))
        try:
            body = json.loads(body_bytes.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return self._send(400, error_body("Bad Request: body is not valid JSON"))
        errors = mail_send_errors(body)
        if errors:
            return self._send(400, {"errors": [{"message": m, "field": f, "help": None}
                                               for m, f in errors]})
        recipients = [to["email"] for p in body["personalizations"] for to in p["to"]]
        switch = switch or next(
            (s for s in (peerutil.switch_of(r, ERROR_SWITCHES) for r in recipients) if s), None)
        if switch == "http200":
            return self._send(200, {"message": "success"})
        if self._error_switch(switch):
            return
        message_id = self.store.accept(body)
        # Accepted and spooled either way: the answer comes too late or never,
        # as when a provider's reply is lost after it took the message.
        if switch == "stallaccept":
            self._log("accepted-stalled")
            time.sleep(peerutil.STALL_SECONDS)
            self.close_connection = True
            return
        if switch == "dropaccept":
            self._log("accepted-dropped")
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        headers = {} if switch == "noid" else {"X-Message-Id": message_id}
        self._send(202, None, headers=headers)

    def do_GET(self):
        self._auth_state = "unchecked"
        url = urllib.parse.urlsplit(self.path)
        authorised, switch = self._key_switch()
        if not authorised:
            return self._error_switch("http401")
        if self._error_switch(switch):
            return
        if switch == "redirect" and self.server.server_address[1] != self.redirect_port:
            # To another origin: a client must not carry the key along.
            return self._send(307, error_body("moved"), headers={
                "Location": "http://127.0.0.1:%d%s" % (self.redirect_port, self.path)})
        path = url.path.rstrip("/")
        if path == "/v3/user/profile":
            return self._send(200, {"first_name": "Test", "last_name": "Peer",
                                    "company": "Brevlon test peers", "country": "NZ"})
        if path.startswith("/v3/tracking_settings/"):
            return self._tracking(path.rsplit("/", 1)[1], switch)
        if path in ("/v3/suppression/bounces", "/v3/suppression/unsubscribes"):
            return self._send(200, [])
        if path == "/v3/messages":
            return self._messages(urllib.parse.parse_qs(url.query), switch)
        self._send(404, error_body("not found"))

    def _tracking(self, name, switch):
        defaults = {"subscription": False, "click": True, "open": True}
        if name not in defaults:
            return self._send(404, error_body("not found"))
        enabled = {"trackingon": True, "trackingoff": False}.get(switch, defaults[name])
        body = {"enabled": enabled}
        if name == "subscription":
            body.update({"landing": "", "url": "", "replace": "", "html_content": "",
                         "plain_content": ""})
        if name == "click":
            body["enable_text"] = False
        if switch == "trackingnoflag":
            del body["enabled"]
        self._send(200, body)

    def _messages(self, params, switch):
        try:
            limit = int(params.get("limit", ["10"])[0])
        except ValueError:
            return self._send(400, error_body("limit must be a whole number", "limit"))
        if not 1 <= limit <= MAX_LIMIT:
            return self._send(400, error_body("limit must be between 1 and %d" % MAX_LIMIT,
                                              "limit"))
        try:
            filters, since, until = parse_activity_query(params.get("query", [""])[0])
        except ValueError as e:
            return self._send(400, error_body(str(e), "query"))
        found = self.store.find(filters, since, until, limit)
        if switch == "listshape":
            found = [list_shape(m) for m in found]
        if switch == "fill":
            found += fillers(filters.get("from_email"), limit - len(found))
        if switch == "badmessages":
            found = ["not a message", 42] + found
        self._send(200, {"messages": found})


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--requests-log", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--certs", help="folder of make_certs.sh; adds the HTTPS listeners")
    parser.add_argument("--parent-pid", type=int, default=0)
    args = parser.parse_args()

    Handler.store = Store(args.spool)
    Handler.key = args.key
    Handler.requests_log = peerutil.JsonLog(args.requests_log)

    def listen(cert=None):
        server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        server.daemon_threads = True
        if cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(args.certs, cert + ".pem"),
                                    os.path.join(args.certs, cert + ".key"))
            server.socket = context.wrap_socket(server.socket, server_side=True)
        return server

    server = listen()
    servers = {"http": server, "redirect_target": listen()}
    if args.certs:
        servers["https"] = listen("server")
        servers["wrong_host"] = listen("wrong-host")
    Handler.redirect_port = servers["redirect_target"].server_address[1]

    def stop(*_):
        for each in servers.values():
            threading.Thread(target=each.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    peerutil.exit_with_parent(args.parent_pid)
    for each in servers.values():
        if each is not server:
            threading.Thread(target=each.serve_forever, daemon=True).start()
    peerutil.write_json(args.ready, {name: each.server_address[1] for name, each in servers.items()})
    server.serve_forever()


if __name__ == "__main__":
    main()
