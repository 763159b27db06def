"""The reference side of unsubscribe_scan_bench: the same scan with Python's
imaplib and email package.

Logs in over TLS, examines the folder (read-only), runs the same SEARCH,
fetches the found messages with BODY.PEEK[] (so no flag changes), BATCH of
them per FETCH command as the scanner does, parses each
with the email package, checks its decoded subject, walks its MIME parts,
decodes them (transfer encoding and charset) and takes the From header's
address and the addresses in the text. Prints one JSON line: the requests
and unique addresses found and the seconds from connecting to logging out.
Talks to 127.0.0.1 only.

usage: unsubscribe_scan_reference.py PORT USER PASSWORD CA_FILE FOLDER BATCH
"""

import email
import email.header
import email.utils
import imaplib
import json
import re
import ssl
import sys
import time

ADDRESS = re.compile(r"[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}")
ONE_CLICK = re.compile(r"^\s*((re|fwd?|aw|wg)\s*:\s*)*unsubscribe\s*$", re.IGNORECASE)
MAX_BYTES = 1024 * 1024


def decoded(value):
    parts = []
    for text, charset in email.header.decode_header(value or ""):
        if isinstance(text, bytes):
            text = text.decode(charset or "utf-8", errors="ignore")
        parts.append(text)
    return "".join(parts)


def is_request(subject):
    return "unsubscribe request" in subject.lower() or ONE_CLICK.match(subject) is not None


def texts_of(message):
    if not message.is_multipart():
        yield message
        return
    for part in message.walk():
        if not part.is_multipart() and part.get_content_type() == "text/plain":
            yield part


def fetched_messages(imap, numbers, batch):
    for start in range(0, len(numbers), batch):
        status, data = imap.fetch(b",".join(numbers[start:start + batch]), "(BODY.PEEK[])")
        if status != "OK":
            raise SystemExit("fetch refused")
        for item in data:
            if isinstance(item, tuple):
                yield item[1]


def scan(port, user, password, ca_file, folder, batch):
    context = ssl.create_default_context(cafile=ca_file)
    requests = 0
    found = {}
    with imaplib.IMAP4_SSL("127.0.0.1", port, ssl_context=context) as imap:
        imap.login(user, password)
        status, _ = imap.select('"%s"' % folder, readonly=True)
        if status != "OK":
            raise SystemExit("cannot examine " + folder)
        status, data = imap.search(None, "SUBJECT", '"Unsubscribe"')
        for raw in fetched_messages(imap, data[0].split(), batch):
            if len(raw) > MAX_BYTES:
                continue
            message = email.message_from_bytes(raw)
            if not is_request(decoded(message.get("Subject"))):
                continue
            requests += 1
            named = []
            sender = email.utils.parseaddr(message.get("From", ""))[1].strip().lower()
            if ADDRESS.fullmatch(sender):
                named.append(sender)
            for part in texts_of(message):
                payload = part.get_payload(decode=True) or b""
                charset = part.get_content_charset() or "utf-8"
                try:
                    text = payload.decode(charset, errors="ignore")
                except LookupError:
                    text = payload.decode("utf-8", errors="ignore")
                for address in ADDRESS.findall(text):
                    if address.lower() not in named:
                        named.append(address.lower())
            for address in named:
                found[address] = sender
        imap.close()
        imap.logout()
    return requests, len(found)


def main():
    if len(sys.argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    start = time.perf_counter()
    requests, addresses = scan(int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5],
                               max(1, int(sys.argv[6])))
    seconds = time.perf_counter() - start
    print(json.dumps({"requests": requests, "addresses": addresses, "seconds": seconds}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
