"""Messages seeded into the IMAP test mailbox, with what a scan for
"Unsubscribe Request" mails is expected to find in each folder.

Messages are written as raw bytes on purpose: encoded words, soft line
breaks inside an address, base64 bodies, legacy charsets and invalid UTF-8
must reach the client exactly as a real mail server would hand them over.
"""

import email
import os
import re

_ADDRESS = re.compile(r"[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}")


def _plain_scan(raw):
    """What a scan by the plain rule collects: the raw From header and the
    text/plain parts (any part of a single-part mail), decoded."""
    message = email.message_from_bytes(raw)
    texts = [message.get("From", "")]
    parts = ([p for p in message.walk() if p.get_content_type() == "text/plain"]
             if message.is_multipart() else [message])
    for part in parts:
        payload = part.get_payload(decode=True) or b""
        try:
            texts.append(payload.decode(part.get_content_charset() or "utf-8", "ignore"))
        except LookupError:
            texts.append(payload.decode("utf-8", "ignore"))
    return list(dict.fromkeys(a.lower() for a in _ADDRESS.findall("\n".join(texts))))

SEEDED_FOLDER = "Unsubscribe Requests"
NO_ADDRESS_FOLDER = "No Address"
NO_MATCH_FOLDER = "Archive"
HOSTILE_FOLDER = "Hostile Requests"
BULK_FOLDER = "Bulk Requests"
BULK_COUNT = 10000
# The organisation's own addresses in the hostile folder's mail.
OWN_ADDRESSES = ["lists@example.org", "noreply@example.org"]
SEARCH_SUBJECT = "Unsubscribe Request"


def _msg(headers, body):
    head = "".join("%s: %s\n" % h for h in headers).encode("ascii")
    return head + b"\n" + body


def _plain(sender, subject, body, charset="us-ascii", encoding="7bit", extra=()):
    return _msg([("From", sender), ("To", "Brevlon Mailbox <lists@example.org>"),
                 ("Subject", subject), ("Date", "Mon, 1 Dec 2025 10:00:00 +0000"),
                 ("MIME-Version", "1.0"),
                 ("Content-Type", 'text/plain; charset="%s"' % charset),
                 ("Content-Transfer-Encoding", encoding)] + list(extra), body)


def _multipart(sender, subject, subtype, boundary, parts):
    body = b""
    for part_headers, part_body in parts:
        body += b"--" + boundary.encode() + b"\n"
        body += "".join("%s: %s\n" % h for h in part_headers).encode("ascii") + b"\n"
        body += part_body + b"\n"
    body += b"--" + boundary.encode() + b"--\n"
    return _msg([("From", sender), ("To", "Brevlon Mailbox <lists@example.org>"),
                 ("Subject", subject), ("Date", "Tue, 2 Dec 2025 11:30:00 +0100"),
                 ("MIME-Version", "1.0"),
                 ("Content-Type", 'multipart/%s; boundary="%s"' % (subtype, boundary))],
                body)


def _seeded_folder():
    """(raw message, matches the subject search, addresses a scan finds)."""
    alternative = _multipart(
        "Carol <carol+news@example.com>", "Re: Unsubscribe Request", "alternative", "alt-1", [
            ([("Content-Type", 'text/plain; charset="windows-1252"'),
              ("Content-Transfer-Encoding", "base64")],
             # "Merci de me désinscrire : carol+news@example.com – café\n
             #  Ancienne adresse : carol.old@example.com\n" in windows-1252
             b"TWVyY2kgZGUgbWUgZOlzaW5zY3JpcmUgOiBjYXJvbCtuZXdzQGV4YW1wbGUuY29tIJYgY2Fm6QpB\n"
             b"bmNpZW5uZSBhZHJlc3NlIDogY2Fyb2wub2xkQGV4YW1wbGUuY29tCg=="),
            ([("Content-Type", 'text/html; charset="utf-8"'),
              ("Content-Transfer-Encoding", "7bit")],
             b"<p>Merci ! Contact: html-only@example.com</p>"),
        ])
    nested = _multipart(
        "Ivan <ivan@example.org>", "Unsubscribe Request", "mixed", "mixed-1", [
            ([("Content-Type", 'multipart/alternative; boundary="alt-2"')],
             b"--alt-2\n"
             b"Content-Type: text/plain; charset=utf-8\n\n"
             b"Please also remove ivan.backup@example.org\n"
             b"--alt-2\n"
             b"Content-Type: text/html; charset=utf-8\n\n"
             b"<p>Please also remove <i>html-only@example.com</i></p>\n"
             b"--alt-2--"),
            ([("Content-Type", 'application/pdf; name="form.pdf"'),
              ("Content-Disposition", 'attachment; filename="form.pdf"'),
              ("Content-Transfer-Encoding", "base64")],
             b"JVBERi0xLjQKJcTl8uXrp/Og0MTGCjEgMCBvYmoKPDwgPj4KZW5kb2JqCg=="),
        ])
    return [
        (_plain("Alice Example <alice@example.org>", "Unsubscribe Request",
                b"Please unsubscribe alice@example.org from the newsletter.\n"),
         True, ["alice@example.org"]),
        # Encoded-word subject and sender name; a quoted-printable soft line
        # break falls inside the second address.
        (_plain("=?ISO-8859-1?Q?Bj=F6rn_Lindstr=F6m?= <Bjorn@Example.NET>",
                "=?UTF-8?B?VW5zdWJzY3JpYmUgUmVxdWVzdA==?=",
                b"Hej! Jag vill avsluta prenumerationen f=C3=B6r BJORN.ALT@example.net.\n"
                b"Bitte entfernen Sie auch meine alte Adresse: ch=\n"
                b"ristoph.weber@example.de\n"
                b"Tack, Bj=C3=B6rn\n",
                charset="utf-8", encoding="quoted-printable"),
         True, ["bjorn@example.net", "bjorn.alt@example.net", "christoph.weber@example.de"]),
        # Only text/plain parts count in a multipart message; this one is
        # base64 in windows-1252.
        (alternative, True, ["carol+news@example.com", "carol.old@example.com"]),
        # A single-part message is read whatever its type.
        (_msg([("From", "Dave <dave@example.org>"), ("Subject", "Unsubscribe Request"),
               ("MIME-Version", "1.0"), ("Content-Type", "text/html; charset=utf-8")],
              b"<p>Unsubscribe <b>dave.work@example.org</b></p>\n"),
         True, ["dave@example.org", "dave.work@example.org"]),
        # The same person again, in capitals and ISO-8859-1.
        (_plain("Alice Example <ALICE@example.org>", "Unsubscribe Request",
                b"Encore une fois : alice@example.org, merci d'avance. =E9t=E9\n",
                charset="iso-8859-1", encoding="quoted-printable"),
         True, ["alice@example.org"]),
        # Subject search is case-insensitive.
        (_plain("erin@example.org", "unsubscribe request", b"remove me please\n"),
         True, ["erin@example.org"]),
        (_plain("Frank <frank@example.org>", "Volunteer day",
                b"Grace (grace@example.org) will bring the cake.\n"),
         False, []),
        # Invalid UTF-8 bytes are dropped, the address survives.
        (_plain("heidi@example.org", "Unsubscribe Request",
                b"Bitte l\xf6schen: heidi.h@example.org\xff\n",
                charset="utf-8", encoding="8bit"),
         True, ["heidi@example.org", "heidi.h@example.org"]),
        # text/plain nested in multipart/mixed > multipart/alternative.
        (nested, True, ["ivan@example.org", "ivan.backup@example.org"]),
    ]


def _inbox():
    return [
        (_plain("Newsletter <news@example.org>", "Welcome to the newsletter",
                b"Thanks for joining, write to help@example.org with questions.\n"),
         False, []),
        (_plain("Zoe <zoe@example.org>", "Unsubscribe Request",
                b"Please unsubscribe zoe@example.org\n"),
         True, ["zoe@example.org"]),
        (_plain("Volunteers <team@example.org>", "Volunteer schedule",
                b"See you on Saturday.\n"),
         False, []),
        (_plain("Yann <yann@example.fr>", "Unsubscribe Request",
                b"Bonjour, retirez yann@example.fr et zoe@example.org, merci.\n"),
         True, ["yann@example.fr", "zoe@example.org"]),
        (_plain("Board <board@example.org>", "Minutes", b"Attached.\n"), False, []),
    ]


def _no_address():
    return [
        (_plain("Mailer Daemon <MAILER-DAEMON>", "Unsubscribe Request",
                b"Please remove me from your list.\n"),
         True, []),
        (_multipart("Anonymous <anonymous>", "Unsubscribe Request", "alternative", "alt-3", [
            ([("Content-Type", "text/plain; charset=utf-8")], b"Remove me.\n"),
            ([("Content-Type", "text/html; charset=utf-8")],
             b"<p>Remove html-only@example.com</p>"),
        ]), True, []),
    ]


def _no_match():
    return [
        (_plain("Treasurer <money@example.org>", "Budget 2026", b"Draft attached.\n"),
         False, []),
        (_plain("Events <events@example.org>", "Gala dinner", b"Tickets on sale.\n"),
         False, []),
    ]


def _nested(levels):
    """A request whose text/plain part sits inside `levels` multiparts."""
    head = b""
    tail = b""
    for level in range(1, levels):
        head += b"--n%d\nContent-Type: multipart/mixed; boundary=\"n%d\"\n\n" % (level, level + 1)
        tail = b"--n%d--\n" % level + tail
    head += b"--n%d\nContent-Type: text/plain\n\nPlease unsubscribe deep.inner@example.org\n" % levels
    tail = b"--n%d--\n" % levels + tail
    return _msg([("From", "Deep <deep@example.org>"), ("Subject", "Unsubscribe Request"),
                 ("Date", "Wed, 3 Dec 2025 09:00:00 +0000"), ("MIME-Version", "1.0"),
                 ("Content-Type", 'multipart/mixed; boundary="n1"')], head + tail)


def _hostile():
    """Requests a scan must not take at face value; HOSTILE_EXPECTED says
    what is applied, what needs confirmation and what is skipped."""
    return [(raw, matches, _plain_scan(raw) if matches else [])
            for raw, matches in _hostile_messages()]


def _hostile_messages():
    big = b"QUFB" * (2 * 1024 * 1024 // 4)
    return [
        # The display name holds another address: only the real one counts.
        (_plain('"boss@example.org" <mallory@example.net>', "Unsubscribe Request",
                b"Please remove me.\n"), True),
        # A mail naming 200 addresses: nothing without confirmation.
        (_plain("Bulk Sender <spammer@example.net>", "Unsubscribe Request",
                b"".join(b"victim%03d@example.com\n" % i for i in range(1, 201))), True),
        # The organisation's own mailbox is never unsubscribed.
        (_plain("Brevlon Mailbox <lists@example.org>", "Unsubscribe Request",
                b"Test: unsubscribe lists@example.org and noreply@example.org\n"), True),
        (_nested(100), True),
        (_multipart("Big <big@example.org>", "Unsubscribe Request", "mixed", "big-1", [
            ([("Content-Type", "text/plain")], b"Unsubscribe big@example.org\n"),
            ([("Content-Type", "application/octet-stream"),
              ("Content-Transfer-Encoding", "base64")], big),
        ]), True),
        # An unknown character set: read as UTF-8, the addresses survive.
        (_plain("Ursula <ursula@example.org>", "Unsubscribe Request",
                b"Bitte ursula.alt@example.org austragen \xe2\x80\x93 danke\n", charset="x-klingon-7",
                encoding="8bit"), True),
        # Forwarded by the organisation's own staff: the person named needs confirmation.
        (_plain("Staff <lists@example.org>", "Fwd: Unsubscribe Request",
                b"---------- Forwarded message ---------\nFrom: Gina <gina@example.com>\n"
                b"Please unsubscribe gina@example.com\n"), True),
        # An old request: whoever consented again since stays subscribed.
        (_msg([("From", "Olga <olga@example.org>"), ("Subject", "Unsubscribe Request"),
               ("Date", "Wed, 1 Jan 2020 08:00:00 +0000"), ("Message-ID", "<old-1@example.org>")],
              b"Unsubscribe olga@example.org\n"), True),
        # The one-click header's mailto form.
        (_msg([("From", "Pat <pat@example.org>"), ("Subject", "Unsubscribe"),
               ("Date", "Thu, 4 Dec 2025 12:00:00 +0000"), ("Message-ID", "<oneclick-1@example.org>")],
              b"Token:0123456789abcdef\n"), False),
        # Not a request, though the search for "Unsubscribe" finds it.
        (_plain("Tips <tips@example.org>", "Unsubscribe tips for newsletters",
                b"Write to tips.desk@example.org\n"), False),
    ]


HOSTILE_EXPECTED = {
    "applied": ["mallory@example.net", "ursula@example.org", "olga@example.org", "pat@example.org"],
    "needs_confirmation": ["spammer@example.net"] + ["victim%03d@example.com" % i for i in range(1, 201)]
    + ["ursula.alt@example.org", "gina@example.com"],
    "skipped_senders": ["deep@example.org", "big@example.org"],
    "request_count": 9,
}


def _bulk():
    return [(_msg([("From", "Member %d <member%05d@example.org>" % (i, i)),
                   ("Subject", "Unsubscribe Request"),
                   ("Date", "Fri, 5 Dec 2025 10:00:00 +0000"),
                   ("Message-ID", "<bulk-%d@example.org>" % i)],
                  b"Please unsubscribe member%05d@example.org\n" % i),
             True, ["member%05d@example.org" % i]) for i in range(1, BULK_COUNT + 1)]


FOLDERS = {
    "INBOX": _inbox,
    SEEDED_FOLDER: _seeded_folder,
    NO_ADDRESS_FOLDER: _no_address,
    NO_MATCH_FOLDER: _no_match,
    HOSTILE_FOLDER: _hostile,
    BULK_FOLDER: _bulk,
}


def _unique(lists):
    seen = []
    for addresses in lists:
        for address in addresses:
            if address not in seen:
                seen.append(address)
    return seen


def write_maildir(root):
    """Writes the folders as Maildir++ under root and returns the manifest."""
    manifest = {"search_subject": SEARCH_SUBJECT, "folders": {}}
    for folder, build in FOLDERS.items():
        path = root if folder == "INBOX" else os.path.join(root, "." + folder)
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(path, sub), exist_ok=True)
        messages = build()
        entries = []
        for i, (raw, matches, addresses) in enumerate(messages, start=1):
            # The server numbers new files by the time in their name.
            name = "%d.M%dP1.brevlon-seed:2," % (1764000000 + i, i)
            with open(os.path.join(path, "cur", name), "wb") as f:
                f.write(raw)
            entries.append({"sequence": i, "matches_search": matches, "addresses": addresses})
        matching = [e for e in entries if e["matches_search"]]
        manifest["folders"][folder] = {
            "count": len(entries),
            "matching_count": len(matching),
            "addresses": _unique(e["addresses"] for e in matching),
            "messages": entries,
        }
    manifest["root"] = root
    manifest["own_addresses"] = OWN_ADDRESSES
    manifest["folders"][HOSTILE_FOLDER]["expected"] = HOSTILE_EXPECTED
    with open(os.path.join(root, "subscriptions"), "w") as f:
        f.write("".join(name + "\n" for name in FOLDERS if name != "INBOX"))
    return manifest
