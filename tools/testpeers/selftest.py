#!/usr/bin/python3
"""Checks that the running test peers behave as README.md says.

Run with the variables of DIR/env.sh in the environment; takes a few
seconds. The C++ tests rely on every switch exercised here.
"""

import base64
import email
import http.client
import imaplib
import json
import os
import re
import smtplib
import socket
import ssl
import time
import unittest
import uuid
from urllib.parse import urlencode

ENV = os.environ
SHORT = 0.5  # time-out for proving that a peer stalls
ADDRESS = re.compile(r"[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}")


def port(name):
    return int(ENV["BREVLON_" + name])


def tls_context(ca="BREVLON_TEST_CA"):
    return ssl.create_default_context(cafile=ENV[ca])


def tag():
    return uuid.uuid4().hex[:10]


class Smtp(unittest.TestCase):
    user = ENV.get("BREVLON_SMTP_USER", "")
    password = ENV.get("BREVLON_SMTP_PASSWORD", "")

    def starttls(self, timeout=5):
        client = smtplib.SMTP("127.0.0.1", port("SMTP_STARTTLS_PORT"), timeout=timeout)
        client.ehlo()
        self.assertNotIn("auth", client.esmtp_features, "AUTH offered before TLS")
        client.starttls(context=tls_context())
        client.ehlo()
        return client

    def spooled(self, recipient):
        spool = ENV["BREVLON_SMTP_SPOOL"]
        for name in os.listdir(spool):
            if name.endswith(".json"):
                with open(os.path.join(spool, name)) as f:
                    meta = json.load(f)
                if recipient in meta["rcpt_tos"]:
                    with open(os.path.join(spool, meta["eml"]), "rb") as f:
                        return meta, f.read()
        return None, None

    def test_delivery_on_every_port_lands_in_the_spool(self):
        connect = {
            "starttls": lambda: self.starttls(),
            "tls": lambda: smtplib.SMTP_SSL("127.0.0.1", port("SMTP_TLS_PORT"),
                                            context=tls_context(), timeout=5),
            "plain": lambda: smtplib.SMTP("127.0.0.1", port("SMTP_PLAIN_PORT"), timeout=5),
        }
        for kind, open_client in connect.items():
            with self.subTest(kind):
                rcpt = "r-%s-%s@example.org" % (kind, tag())
                user = "%s+%s" % (self.user, tag())
                client = open_client()
                client.login(user, self.password)
                client.sendmail("sender@example.org", [rcpt],
                                b"Subject: peer check\r\n\r\nhello " + rcpt.encode() + b"\r\n")
                client.quit()
                meta, raw = self.spooled(rcpt)
                self.assertIsNotNone(meta)
                self.assertEqual(meta["mail_from"], "sender@example.org")
                self.assertEqual(meta["auth_user"], user)
                self.assertEqual(meta["tls"], kind != "plain")
                self.assertIn(rcpt.encode(), raw)

    def test_certificates_of_other_issuers_are_refused(self):
        for env_port in ("SMTP_OTHER_CA_PORT", "SMTP_WRONG_HOST_PORT"):
            with self.subTest(env_port), self.assertRaises(ssl.SSLCertVerificationError):
                smtplib.SMTP_SSL("127.0.0.1", port(env_port), context=tls_context(), timeout=5)
        other = smtplib.SMTP_SSL("127.0.0.1", port("SMTP_OTHER_CA_PORT"),
                                 context=tls_context("BREVLON_OTHER_CA"), timeout=5)
        other.quit()

    def test_recipient_switches(self):
        cases = [("reject550", 550), ("defer451", 451)]
        for switch, code in cases:
            with self.subTest(switch):
                client = self.starttls()
                client.login(self.user, self.password)
                with self.assertRaises(smtplib.SMTPRecipientsRefused) as refused:
                    client.sendmail("s@example.org", ["%s+%s@example.org" % (switch, tag())],
                                    b"Subject: x\r\n\r\nx\r\n")
                self.assertEqual(list(refused.exception.recipients.values())[0][0], code)
                client.quit()
        client = self.starttls()
        client.login(self.user, self.password)
        with self.assertRaises(smtplib.SMTPDataError) as failed:
            client.sendmail("s@example.org", ["fail554@example.org"], b"Subject: x\r\n\r\nx\r\n")
        self.assertEqual(failed.exception.smtp_code, 554)
        with self.assertRaises(smtplib.SMTPSenderRefused):
            client.sendmail("reject550@example.org", ["ok@example.org"], b"Subject: x\r\n\r\nx\r\n")

    def test_login_switches_and_wrong_password(self):
        for user, password in (("badlogin", self.password), (self.user, "wrong")):
            with self.subTest(user):
                client = self.starttls()
                with self.assertRaises(smtplib.SMTPAuthenticationError) as refused:
                    client.login(user, password)
                self.assertEqual(refused.exception.smtp_code, 535)

    def test_stalls_outlast_a_short_timeout(self):
        client = self.starttls(timeout=SHORT)
        client.login(self.user, self.password)
        with self.assertRaises((socket.timeout, smtplib.SMTPServerDisconnected)):
            client.sendmail("s@example.org", ["stall@example.org"], b"Subject: x\r\n\r\nx\r\n")
        client = self.starttls(timeout=SHORT)
        with self.assertRaises((socket.timeout, smtplib.SMTPServerDisconnected)):
            client.login("stall", self.password)
        with self.assertRaises((socket.timeout, smtplib.SMTPServerDisconnected)):
            smtplib.SMTP("127.0.0.1", port("SILENT_PORT"), timeout=SHORT)

    def test_clear_text_auth_on_tls_port_is_refused_and_logged(self):
        user = "%s+clear%s" % (self.user, tag())
        with socket.create_connection(("127.0.0.1", port("SMTP_STARTTLS_PORT")), 5) as sock:
            reader = sock.makefile("rb")
            reader.readline()
            sock.sendall(b"EHLO test\r\n")
            while reader.readline()[3:4] != b" ":
                pass
            blob = base64.b64encode(b"\0" + user.encode() + b"\0" + self.password.encode())
            sock.sendall(b"AUTH PLAIN " + blob + b"\r\n")
            self.assertTrue(reader.readline().startswith(b"538"))
        with open(ENV["BREVLON_SMTP_AUTH_LOG"]) as f:
            entries = [json.loads(line) for line in f]
        self.assertIn({"user": user, "tls": False, "result": "refused-before-tls"},
                      [{k: e[k] for k in ("user", "tls", "result")} for e in entries])


class Api(unittest.TestCase):
    key = ENV.get("BREVLON_API_KEY", "")

    def request(self, method, path, body=None, key=None, timeout=5, raw=None):
        conn = http.client.HTTPConnection("127.0.0.1", port("API_PORT"), timeout=timeout)
        headers = {"Content-Type": "application/json"}
        if key is not False:
            headers["Authorization"] = "Bearer " + (key or self.key)
        data = raw if raw is not None else (json.dumps(body) if body is not None else None)
        conn.request(method, "/v3" + path, body=data, headers=headers)
        response = conn.getresponse()
        text = response.read()
        conn.close()
        return response.status, response.headers, text

    @staticmethod
    def mail(to, sender="peer-check@example.org", **extra):
        body = {
            "personalizations": [{"to": [{"email": to}],
                                  "substitutions": {"{{first_name}}": "Ada"},
                                  "subject": "Hello {{first_name}}"}],
            "from": {"email": sender, "name": ""},
            "content": [{"type": "text/plain", "value": "Hi"},
                        {"type": "text/html", "value": "<p>Hi</p>"}],
        }
        body.update(extra)
        return body

    def test_authorisation(self):
        self.assertEqual(self.request("GET", "/user/profile")[0], 200)
        self.assertEqual(self.request("GET", "/user/profile", key="SG.other")[0], 401)
        self.assertEqual(self.request("GET", "/user/profile", key=False)[0], 401)

    def test_accepted_send_is_spooled_with_its_message_id(self):
        rcpt = "ada+%s@example.org" % tag()
        status, headers, _ = self.request("POST", "/mail/send", self.mail(rcpt))
        self.assertEqual(status, 202)
        message_id = headers["X-Message-Id"]
        spool = ENV["BREVLON_API_SPOOL"]
        stored = [json.load(open(os.path.join(spool, n))) for n in os.listdir(spool)]
        match = [s for s in stored if s["message_id"] == message_id]
        self.assertEqual(match[0]["body"]["personalizations"][0]["to"][0]["email"], rcpt)

    def test_malformed_bodies_are_refused(self):
        good = self.mail("x@example.org")
        cases = {
            "no from": {k: v for k, v in good.items() if k != "from"},
            "html before plain": dict(good, content=list(reversed(good["content"]))),
            "number substitution": dict(good, personalizations=[
                dict(good["personalizations"][0], substitutions={"{{n}}": 3})]),
            "no personalizations": dict(good, personalizations=[]),
        }
        for name, body in cases.items():
            with self.subTest(name):
                status, _, text = self.request("POST", "/mail/send", body)
                self.assertEqual(status, 400)
                self.assertTrue(json.loads(text)["errors"])
        self.assertEqual(self.request("POST", "/mail/send", raw="{not json")[0], 400)

    def test_recipient_switches(self):
        for switch, status in (("http400json", 400), ("http401", 401), ("http429", 429),
                               ("http500", 500), ("http200", 200)):
            with self.subTest(switch):
                got, _, text = self.request("POST", "/mail/send",
                                            self.mail("%s+%s@example.org" % (switch, tag())))
                self.assertEqual(got, status)
                json.loads(text)
        status, _, text = self.request("POST", "/mail/send", self.mail("http400text@example.org"))
        self.assertEqual(status, 400)
        with self.assertRaises(ValueError):
            json.loads(text)
        status, headers, _ = self.request("POST", "/mail/send", self.mail("noid@example.org"))
        self.assertEqual(status, 202)
        self.assertIsNone(headers.get("X-Message-Id"))
        with self.assertRaises(socket.timeout):
            self.request("POST", "/mail/send", self.mail("stall@example.org"), timeout=SHORT)

    def test_key_switches(self):
        self.assertEqual(self.request("GET", "/messages?limit=1", key=self.key + ".http403")[0], 403)
        _, _, text = self.request("GET", "/messages?limit=1", key=self.key + ".http400auth")
        self.assertIn("authorization", text.decode())
        for name, default in (("subscription", False), ("click", True), ("open", True)):
            with self.subTest(name):
                get = lambda key=None: json.loads(  # noqa: E731
                    self.request("GET", "/tracking_settings/" + name, key=key)[2])
                self.assertEqual(get()["enabled"], default)
                self.assertTrue(get(self.key + ".trackingon")["enabled"])
                self.assertFalse(get(self.key + ".trackingoff")["enabled"])
                self.assertNotIn("enabled", get(self.key + ".trackingnoflag"))

    def test_activity_reports_accepted_sends(self):
        sender = "activity-%s@example.org" % tag()
        ids = {}
        for status in ("open", "bounce", "not_delivered", "plain"):
            _, headers, _ = self.request("POST", "/mail/send",
                                         self.mail("%s+%s@example.org" % (status, tag()), sender))
            ids[headers["X-Message-Id"]] = "delivered" if status == "plain" else status
        today = time.strftime("%Y-%m-%d", time.gmtime())
        query = ('from_email="%s" AND last_event_time BETWEEN TIMESTAMP "%s" '
                 'AND TIMESTAMP "2099-12-31"' % (sender, today))
        status, _, text = self.request("GET", "/messages?" + urlencode(
            {"limit": 1000, "query": query}))
        self.assertEqual(status, 200)
        messages = json.loads(text)["messages"]
        # Reported ids are the send's id followed by a per-recipient suffix.
        self.assertEqual({m["msg_id"].split(".")[0]: m["status"] for m in messages}, ids)
        self.assertTrue(all("." in m["msg_id"] for m in messages))
        opened = [m for m in messages if m["status"] == "open"][0]
        self.assertEqual([e["event_name"] for e in opened["events"]],
                         ["processed", "delivered", "open"])
        self.assertEqual(opened["subject"], "Hello Ada")
        status, _, text = self.request("GET", "/messages?" + urlencode(
            {"limit": 1, "query": 'msg_id="%s"' % opened["msg_id"]}))
        self.assertEqual([m["msg_id"] for m in json.loads(text)["messages"]], [opened["msg_id"]])
        for bad in ({"limit": 1001}, {"limit": 5, "query": "from_email=unquoted@example.org"}):
            with self.subTest(bad):
                self.assertEqual(self.request("GET", "/messages?" + urlencode(bad))[0], 400)


class Imap(unittest.TestCase):
    def login_tls(self, user="IMAP_USER", password="IMAP_PASSWORD"):
        client = imaplib.IMAP4_SSL("127.0.0.1", port("IMAP_TLS_PORT"),
                                   ssl_context=tls_context(), timeout=5)
        client.login(ENV["BREVLON_" + user], ENV["BREVLON_" + password])
        return client

    @staticmethod
    def extract(raw):
        message = email.message_from_bytes(raw)
        texts = [message.get("From", "")]
        parts = ([p for p in message.walk() if p.get_content_type() == "text/plain"]
                 if message.is_multipart() else [message])
        for part in parts:
            payload = part.get_payload(decode=True) or b""
            try:
                texts.append(payload.decode(part.get_content_charset() or "utf-8", "ignore"))
            except LookupError:  # an unknown charset reads as UTF-8
                texts.append(payload.decode("utf-8", "ignore"))
        return [a.lower() for a in ADDRESS.findall("\n".join(texts))]

    def test_folders_hold_what_the_manifest_says(self):
        with open(ENV["BREVLON_IMAP_MANIFEST"]) as f:
            manifest = json.load(f)
        client = self.login_tls()
        for folder, expected in manifest["folders"].items():
            with self.subTest(folder):
                status, data = client.select('"%s"' % folder, readonly=True)
                self.assertEqual((status, int(data[0])), ("OK", expected["count"]))
                status, data = client.search(None, "SUBJECT", '"Unsubscribe Request"')
                numbers = data[0].split()
                wanted = [m["sequence"] for m in expected["messages"] if m["matches_search"]]
                self.assertEqual([int(n) for n in numbers], wanted)
                if len(numbers) > 100:
                    # The benchmark's bulk folder: counts only, to stay quick.
                    client.close()
                    continue
                found = []
                for number in numbers:
                    raw = client.fetch(number, "(BODY.PEEK[])")[1][0][1]
                    addresses = self.extract(raw)
                    self.assertEqual(sorted(set(addresses)), sorted(
                        set(expected["messages"][int(number) - 1]["addresses"])))
                    found += [a for a in dict.fromkeys(addresses) if a not in found]
                self.assertEqual(found, expected["addresses"])
                client.close()
        client.logout()

    def test_logins(self):
        self.login_tls(user="SMTP_USER", password="SMTP_PASSWORD").logout()
        plain = imaplib.IMAP4("127.0.0.1", port("IMAP_STARTTLS_PORT"), timeout=5)
        self.assertIn("STARTTLS", plain.capabilities)
        started = time.monotonic()
        with self.assertRaises(imaplib.IMAP4.error):
            plain.login(ENV["BREVLON_IMAP_USER"], "wrong-" + tag())
        plain.login(ENV["BREVLON_IMAP_USER"], ENV["BREVLON_IMAP_PASSWORD"])
        plain.logout()
        # A failed login must not slow down the next ones (parallel tests).
        self.login_tls().logout()
        self.assertLess(time.monotonic() - started, 2, "logins after a failure were delayed")


class ImapStall(unittest.TestCase):
    def session(self, user):
        client = imaplib.IMAP4("127.0.0.1", port("IMAP_STALL_PORT"), timeout=SHORT)
        client.login(user, "any")
        return client

    def test_each_step_answers_until_the_chosen_one(self):
        with self.assertRaises(imaplib.IMAP4.error):
            self.session("nobody")
        with self.assertRaises(TimeoutError):
            self.session("stall-login")
        client = self.session("stall-select")
        with self.assertRaises(TimeoutError):
            client.select("INBOX", readonly=True)
        client = self.session("stall-search")
        client.select("INBOX", readonly=True)
        with self.assertRaises(TimeoutError):
            client.search(None, "ALL")
        client = self.session("stall-fetch")
        client.select("INBOX", readonly=True)
        self.assertEqual(client.search(None, "ALL")[1], [b"1 2 3"])
        with self.assertRaises(TimeoutError):
            client.fetch("1", "(RFC822.SIZE)")


if __name__ == "__main__":
    unittest.main(verbosity=1, warnings="ignore")
