#!/usr/bin/env bash
# Makes the OpenSSL side of the crypto interop test:
#   OUT/plain_N.bin    N bytes of plaintext (every kind of byte value)
#   OUT/openssl_N.bin  its container from `openssl enc -aes-256-cbc -md md5 -salt`
# Usage: make_openssl_containers.sh OUT PASS_PHRASE OPENSSL N...
set -euo pipefail
out=$1 pass=$2 openssl=$3
shift 3
mkdir -p "$out"
for n in "$@"; do
    : > "$out/plain_$n.bin"
    for ((i = 0; i < n; i++)); do
        printf "\\x$(printf %02x $(((i * 37 + 11) % 256)))" >> "$out/plain_$n.bin"
    done
    # OpenSSL 3 warns on stderr that this key derivation is old; it is the format's.
    "$openssl" enc -aes-256-cbc -md md5 -salt -pass "pass:$pass" \
        -in "$out/plain_$n.bin" -out "$out/openssl_$n.bin" 2> "$out/openssl_$n.log"
done
