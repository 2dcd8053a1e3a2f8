#!/usr/bin/env bash
# Opens the containers that test_crypto wrote (OUT/ours_N.bin) with
# `openssl enc -d -aes-256-cbc -md md5` and compares them with OUT/plain_N.bin.
# Usage: check_openssl_decrypts.sh OUT PASS_PHRASE OPENSSL N...
set -uo pipefail
out=$1 pass=$2 openssl=$3
shift 3
failed=0
for n in "$@"; do
    if ! "$openssl" enc -d -aes-256-cbc -md md5 -pass "pass:$pass" \
            -in "$out/ours_$n.bin" -out "$out/ours_$n.dec" 2> "$out/ours_$n.log"; then
        echo "openssl could not open ours_$n.bin:"; cat "$out/ours_$n.log"; failed=1; continue
    fi
    if cmp -s "$out/ours_$n.dec" "$out/plain_$n.bin"; then
        echo "ours_$n.bin: openssl gives the $n plaintext bytes"
    else
        echo "ours_$n.bin: openssl gives other bytes than plain_$n.bin"; failed=1
    fi
done
exit $failed
