#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program inside a virtual machine on Debian's own kernel, for the filesystems this machine's
# kernel lacks (vfat, exfat, ext4 with casefold, nfsd, cifs, device-mapper targets). The guest sees this
# machine's root read-only over 9p, so the program runs from the build tree as it is; it runs as root,
# and its output and exit code come back through a second, writable 9p share.
# Usage: run-in-guest.sh program [arguments...]   Exit 77: the machine lacks what the guest needs.
# ZORVEL_GUEST_TIMEOUT: seconds the machine may run, 1200 unless set; keep it below the caller's own limit.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
program=$(readlink -f "$1")
shift
skip() {
    echo "SKIP: $*"
    exit 77
}

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || skip "needs qemu-system-x86_64 (package qemu-system-x86)"
command -v mkinitramfs >/dev/null || skip "needs mkinitramfs (package initramfs-tools)"
# The newest installed kernel whose modules include the 9p client: the guest mounts its root with it.
kernel=
for image in $(ls -v /boot/vmlinuz-* 2>/dev/null | tac); do
    version=${image#/boot/vmlinuz-}
    if [ -r "$image" ] && [ -n "$(find "/lib/modules/$version" -name '9p.ko*' -print -quit 2>/dev/null)" ]; then
        kernel=$image
        break
    fi
done
[ -n "$kernel" ] || skip "needs Debian's kernel with its modules (package linux-image-amd64)"

# The initramfs only has to load the 9p client; it is made once per kernel, beside the test programs.
cache=$(dirname "$program")/guest
mkdir -p "$cache"
initrd=$cache/initrd-$version.img
exec 9>"$cache/lock"
flock 9
if [ ! -s "$initrd" ] || [ "$initrd" -ot "$kernel" ]; then
    conf=$(mktemp -d "$cache/conf.XXXXXX")
    cp -a /etc/initramfs-tools/. "$conf"
    sed -i 's/^MODULES=.*/MODULES=list/' "$conf/initramfs.conf"
    printf '%s\n' virtio_pci 9pnet_virtio 9p >>"$conf/modules"
    mkinitramfs -d "$conf" -o "$initrd.new" "$version"
    mv "$initrd.new" "$initrd"
    rm -rf "$conf"
fi

# Boots the machine to run the command in the results directory, for at most limit seconds. Returns 3
# when the machine has not started the command after startLimit seconds: it hung on its way up, and was
# powered off.
startLimit=180
boot() { # accelerator limit results-directory
    local accel=$1 limit=$2 results=$3
    local cpu=()
    [ "$accel" = kvm ] && cpu=(-cpu host)
    # What the guest gives the program: time to say where it waits, and to power off, before the limit.
    echo $((limit > 240 ? limit - 120 : limit / 2)) >"$results/limit"
    rm -f "$results/started"
    # Quiet, but for the kernel's warnings: a lockup's registers and stack come with them.
    timeout --kill-after=10 "$limit" "$qemu" -accel "$accel" "${cpu[@]}" -m 2048 -smp 4 \
        -nographic -no-reboot -nic none -kernel "$kernel" -initrd "$initrd" \
        -append "console=ttyS0 quiet loglevel=5 panic=-1 fastboot ro root=hostroot rootfstype=9p rootflags=trans=virtio,version=9p2000.L,msize=262144,cache=loose init=$here/guest-init" \
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
        -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
        >"$results/console" 2>&1 </dev/null &
    local machine=$! waited=0
    while [ ! -e "$results/started" ] && kill -0 $machine 2>/dev/null; do
        if [ $waited -ge $startLimit ]; then
            kill $machine
            wait $machine || true
            return 3
        fi
        sleep 1
        waited=$((waited + 1))
    done
    wait $machine || true
}

# KVM where a guest boots on it (some hosts hang it at boot), else TCG; tried once, then remembered.
if [ ! -s "$cache/accel" ]; then
    accel=tcg
    if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
        probe=$(mktemp -d "$cache/probe.XXXXXX")
        echo true >"$probe/command"
        boot kvm 20 "$probe" || true
        [ "$(cat "$probe/rc" 2>/dev/null)" = 0 ] && accel=kvm
        rm -rf "$probe"
    fi
    echo $accel >"$cache/accel"
fi
accel=$(cat "$cache/accel")
flock -u 9

results=$(mktemp -d "$cache/run.XXXXXX")
trap 'rm -rf "$results"' EXIT
{
    printf 'cd %q\n' "$PWD"
    for name in QT_QPA_PLATFORM ASAN_OPTIONS UBSAN_OPTIONS QTEST_FUNCTION_TIMEOUT; do
        [ -n "${!name:-}" ] && printf 'export %s=%q\n' "$name" "${!name}"
    done
    printf 'exec'
    printf ' %q' "$program" "$@"
    printf '\n'
} >"$results/command"
# What the guest must not hide under its tmpfs mounts: the program, where it runs, and these scripts.
printf '%s\n' "$program" "$PWD" "$here" >"$results/keep"
# The guest ends a program that runs too long itself, after saying where each of its tasks waits; the
# machine is powered off from here only if even that does not come. A machine that hangs before it starts
# the program is the emulator's fault, not the program's: it is booted once more. (Under TCG, with other
# machines and tests beside it, one boot in about two hundred never left the kernel's start-up: its first
# task locked up on one processor, and the next boot went through.)
limit=${ZORVEL_GUEST_TIMEOUT:-1200}
started=$(date +%s)
if ! boot "$accel" "$limit" "$results"; then
    echo "The test machine ($accel) had not started the program after $startLimit s; its console's last lines:"
    tail -n 60 "$results/console"
    echo "Booting it once more."
    boot "$accel" $((limit - startLimit)) "$results" || true
fi
cat "$results/output" 2>/dev/null || true
if [ ! -s "$results/rc" ]; then
    echo "The test machine ($accel) ended without the program's exit code; its console's last lines:"
    tail -n 40 "$results/console"
    exit 1
fi
echo "(in the test machine, $accel, for $(($(date +%s) - started)) s)"
exit "$(cat "$results/rc")"
