#!/usr/bin/python3
"""Local IMAP peer for the test suite: a private Dovecot instance.

Everything lives in one work folder: configuration, sockets, log, users and
a seeded Maildir. The system's own Dovecot configuration and service are
never touched. Works when started as root (mail processes then run as the
"dovecot" user, login processes as "dovenull") and as a normal user (every
process runs as that user).
"""

import argparse
import os
import pwd
import grp
import signal
import subprocess
import sys
import time

import mailbox_seed
import peerutil

DOVECOT = "/usr/sbin/dovecot"
DH_FILE = "/usr/share/dovecot/dh.pem"


def service_users():
    """(internal user, login user, mail uid, mail gid) for this process."""
    if os.geteuid() != 0:
        me = pwd.getpwuid(os.getuid())
        return me.pw_name, me.pw_name, me.pw_uid, me.pw_gid
    # Dovecot refuses to run login processes or mail access as root.
    internal = _first_existing_user("dovecot", "nobody")
    login = _first_existing_user("dovenull", "nobody")
    entry = pwd.getpwnam(internal)
    return internal, login, entry.pw_uid, entry.pw_gid


def _first_existing_user(*names):
    for name in names:
        try:
            pwd.getpwnam(name)
            return name
        except KeyError:
            continue
    raise SystemExit("none of the users %s exists" % ", ".join(names))


def write_config(work, certs, users_file, mail_root, ports, internal, login):
    group = grp.getgrgid(pwd.getpwnam(internal).pw_gid).gr_name
    dh = "ssl_dh = <%s\n" % DH_FILE if os.path.exists(DH_FILE) else ""
    config = f"""# Private instance for the test suite.
base_dir = {work}/run
state_dir = {work}/state
instance_name = brevlon-test-{os.getpid()}
log_path = {work}/dovecot.log
protocols = imap
listen = 127.0.0.1
default_internal_user = {internal}
default_internal_group = {group}
default_login_user = {login}
first_valid_uid = 1
first_valid_gid = 1

ssl = yes
ssl_cert = <{certs}/server.pem
ssl_key = <{certs}/server.key
{dh}
# Plain-text logins stay possible on the non-TLS port: the tests prove that
# the client itself never sends a password before TLS.
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
auth_verbose = yes

# One shared mailbox for every test user.
mail_location = maildir:{mail_root}
mail_fsync = never

passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {users_file}
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {users_file}
}}

service imap-login {{
  chroot =
  inet_listener imap {{
    address = 127.0.0.1
    port = {ports["starttls"]}
  }}
  inet_listener imaps {{
    address = 127.0.0.1
    port = {ports["tls"]}
    ssl = yes
  }}
}}
service anvil {{
  chroot =
  # A closed penalty socket turns off the per-address slow-down after a
  # failed login, which would otherwise leak from one test into the next.
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
"""
    path = os.path.join(work, "dovecot.conf")
    with open(path, "w") as f:
        f.write(config)
    return path


def chown_tree(root, uid, gid):
    for dirpath, dirnames, filenames in os.walk(root):
        os.chown(dirpath, uid, gid)
        for name in filenames:
            os.chown(os.path.join(dirpath, name), uid, gid)


def check_reachable(work):
    """Dovecot's unprivileged processes read the users file and the mailbox
    in the work folder, so every folder above it must let them pass."""
    path = os.path.dirname(work)
    while path != os.path.dirname(path):
        if not os.stat(path).st_mode & 0o001:
            sys.exit("imap peer: %s is closed to other users; Dovecot's processes "
                     "cannot reach %s" % (path, work))
        path = os.path.dirname(path)


def start_dovecot(config, ports, log):
    process = subprocess.Popen([DOVECOT, "-F", "-c", config], stdout=log, stderr=log)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return None
        if all(peerutil.port_open(p) for p in ports.values()):
            return process
        time.sleep(0.1)
    process.kill()
    process.wait()
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--work", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--user", action="append", required=True,
                        help="NAME:PASSWORD, may be given more than once")
    parser.add_argument("--ready", required=True)
    parser.add_argument("--parent-pid", type=int, default=0)
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    for sub in ("run", "state"):
        os.makedirs(os.path.join(work, sub), exist_ok=True)
    internal, login, uid, gid = service_users()

    mail_root = os.path.join(work, "mail")
    manifest = mailbox_seed.write_maildir(mail_root)
    users_file = os.path.join(work, "users")
    with open(users_file, "w") as f:
        for entry in args.user:
            name, password = entry.split(":", 1)
            f.write("%s:{PLAIN}%s:%d:%d::%s\n" % (name, password, uid, gid, mail_root))
    os.chmod(users_file, 0o644)
    if os.geteuid() == 0:
        chown_tree(mail_root, uid, gid)
        for path in (work, os.path.dirname(work)):
            os.chmod(path, 0o755)
        check_reachable(work)

    process = None
    with open(os.path.join(work, "dovecot.stderr"), "ab") as log:
        # Ports are picked free and then handed to Dovecot; another program
        # can take one in between, so try again with fresh ports.
        for _ in range(5):
            ports = {"starttls": peerutil.free_port(), "tls": peerutil.free_port()}
            config = write_config(work, args.certs, users_file, mail_root, ports,
                                  internal, login)
            process = start_dovecot(config, ports, log)
            if process:
                break
    if not process:
        sys.exit("dovecot did not start; see %s/dovecot.log" % work)

    def stop(*_):
        process.terminate()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    peerutil.exit_with_parent(args.parent_pid)
    manifest_path = os.path.join(work, "manifest.json")
    peerutil.write_json(manifest_path, manifest)
    peerutil.write_json(args.ready, dict(ports, manifest=manifest_path,
                                         log=os.path.join(work, "dovecot.log"),
                                         config=config))
    process.wait()


if __name__ == "__main__":
    main()
