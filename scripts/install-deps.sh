# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the tool need, when some are missing.
# Sourced by test.sh and run.sh.
zorvel_packages=(
    make g++ cmake
    clang libclang-rt-14-dev clang-format
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev libicu-dev
    xvfb xdotool openbox x11-utils imagemagick
    fonts-ipafont-gothic
    rename
    fuse3 libfuse3-dev pkg-config ntfs-3g exfat-fuse exfatprogs fusefat dosfstools
    python3-gi gir1.2-nautilus-4.0
    qemu-system-x86 linux-image-amd64 initramfs-tools e2fsprogs dmsetup nfs-kernel-server samba cifs-utils iproute2
    build-essential debhelper dpkg-dev file desktop-file-utils lintian appstream xdg-utils
)

zorvel_install_deps() {
    local missing=() pkg
    for pkg in "${zorvel_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
