#!/usr/bin/env bash
# Creates throw-away certificates for the local test peers in DIR:
#   ca.pem / ca.key                 test CA
#   server.pem / server.key         127.0.0.1 + localhost, signed by the test CA
#   wrong-host.pem / wrong-host.key signed by the test CA for another host name
#   other-ca.pem                    an unrelated CA
#   other-server.pem / .key         127.0.0.1 + localhost, signed by the other CA
#   ca-bundle.pem                   the system's CAs followed by the test CA
set -euo pipefail

dir=${1:?usage: make_certs.sh DIR}
mkdir -p "$dir"
cd "$dir"

make_ca() { # name subject
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 30 \
        -keyout "$1.key" -out "$1.pem" -subj "$2" \
        -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

make_server() { # name ca subject san
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
        -keyout "$1.key" -out "$1.csr" -subj "$3" 2>/dev/null
    cat >"$1.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$4
EOF
    openssl x509 -req -sha256 -days 30 -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" \
        -CAcreateserial -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

make_ca ca "/O=Brevlon Test Peers/CN=Brevlon Test CA"
make_server server ca "/O=Brevlon Test Peers/CN=localhost" "IP:127.0.0.1,DNS:localhost"
make_server wrong-host ca "/O=Brevlon Test Peers/CN=wrong-host.invalid" "DNS:wrong-host.invalid"

make_ca other-ca "/O=Unrelated Test Authority/CN=Other Test CA"
make_server other-server other-ca "/O=Unrelated Test Authority/CN=localhost" \
    "IP:127.0.0.1,DNS:localhost"

system_bundle=/etc/ssl/certs/ca-certificates.crt
{
    if [ -r "$system_bundle" ]; then cat "$system_bundle"; fi
    cat ca.pem
} >ca-bundle.pem

# Peers may run as another user (dovecot's login processes); the keys are
# throw-away test keys, so readable is fine.
chmod 0644 ./*.pem ./*.key
