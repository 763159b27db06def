# Sourced by the fresh-machine checks: makes a minimal Debian 12 tree with
# debootstrap (nothing this machine already has can hide a missing package)
# and runs commands in it. Needs root and Debian's package mirror.
#
#   make_fresh_tree FOLDER   the tree, made afresh (an old one is removed)
#   in_tree 'command'        runs a shell command as root inside it

fresh_tree=
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

unmount_fresh_tree() {
    [ -n "$fresh_tree" ] || return 0
    local point
    for point in dev/pts dev/shm proc; do
        umount "$fresh_tree/$point" 2>/dev/null || true
    done
}

make_fresh_tree() {
    fresh_tree=$1
    command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
    unmount_fresh_tree
    # Never delete through a mount that is still there.
    if findmnt -rn -o TARGET | grep -q "^$fresh_tree/"; then
        echo "fresh-tree: $fresh_tree still has mounts; not removing it" >&2
        return 1
    fi
    rm -rf "$fresh_tree"
    echo "== debootstrap bookworm into $fresh_tree"
    debootstrap --variant=minbase bookworm "$fresh_tree" "$mirror" >"$fresh_tree.debootstrap.log" 2>&1 ||
        { tail -20 "$fresh_tree.debootstrap.log"; return 1; }
    mount -t proc proc "$fresh_tree/proc"
    mkdir -p "$fresh_tree/dev/shm" "$fresh_tree/dev/pts"
    mount -t tmpfs tmpfs "$fresh_tree/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$fresh_tree/dev/pts"
    cp /etc/resolv.conf "$fresh_tree/etc/resolv.conf"
    trap unmount_fresh_tree EXIT
}

in_tree() {
    chroot "$fresh_tree" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive bash -c "$1"
}
