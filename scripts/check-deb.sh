#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inspects the Debian packages that make deb built, without installing them: lintian on the source and the
# binary package, what the source package holds, the binary package's control fields, the files it puts in
# place, its desktop and AppStream metadata, that installing it leaves the handler for folders as it was, and
# that the program in it is a plain release build. Usage: scripts/check-deb.sh DIR (make deb's output)
set -euo pipefail
dir=$1
failures=0

fail() {
    echo "check-deb: $*" >&2
    failures=$((failures + 1))
}

one() {
    local found=("$dir"/$1)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || { echo "check-deb: not one $1 in $dir" >&2; exit 1; }
    echo "${found[0]}"
}
dsc=$(one 'zorvel_*.dsc')
deb=$(one 'zorvel_*_*.deb')

# Any error or warning fails; the overrides the packages ship give their reason each. Pedantic tags are shown.
lintian --fail-on error,warning --display-info --pedantic "$dsc" "$deb" || fail "lintian reports errors or warnings"

# The source package is the tree as committed: nothing of a build in it.
tarball=$dir/$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(zorvel_.*\.tar\.[a-z]*\)$/\1/p' "$dsc" | head -n 1)
built=$(tar --list --file "$tarball" | grep -E '^[^/]+/(build|obj-[^/]*)/' | head -n 3 || true)
[ -z "$built" ] || fail "the source package holds build output: $built"

field() { dpkg-deb --field "$deb" "$1"; }

[ "$(field Package)" = zorvel ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# Depends is a comma-separated list; each wanted package must be one of its entries, not part of another name.
for pkg in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 fonts-ipafont-gothic qt6-qpa-plugins; do
    grep -Eq "(^|, )${pkg//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done
if grep -Eq 'libasan|libubsan' <<<"$depends"; then
    fail "Depends names a sanitizer runtime: $depends"
fi

id=io.github.zorvel.zorvel
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/zorvel ./usr/bin/zorvel-open ./usr/share/applications/$id.desktop \
            ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/zorvel.svg \
            ./usr/share/doc/zorvel/copyright ./usr/share/doc/zorvel/changelog.gz \
            ./usr/share/man/man1/zorvel.1.gz ./usr/share/man/ja/man1/zorvel.1.gz \
            ./usr/share/man/man1/zorvel-open.1.gz ./usr/share/man/ja/man1/zorvel-open.1.gz \
            ./usr/share/kio/servicemenus/$id.desktop ./usr/share/Thunar/sendto/$id.desktop \
            ./usr/share/nautilus-python/extensions/zorvel.py; do
    grep -qxF "$path" <<<"$contents" || fail "missing $path"
done
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vxF -e ./ -e ./usr/ || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/pkg" "$root/home"
dpkg-deb --extract "$deb" "$root/pkg"
bin=$root/pkg/usr/bin/zorvel
[ -x "$bin" ] || fail "usr/bin/zorvel is not executable"
if readelf --dynamic "$bin" | grep -Eq 'NEEDED.*(libasan|libubsan)'; then
    fail "usr/bin/zorvel is linked with a sanitizer runtime"
fi
if readelf --sections "$bin" | grep -q '\.debug_info'; then
    fail "usr/bin/zorvel is not stripped"
fi
for size in 16 22 24 32 48 64 128 256; do
    png=$root/pkg/usr/share/icons/hicolor/${size}x$size/apps/zorvel.png
    if [ -f "$png" ]; then
        icon=$(file --brief "$png")
        grep -Eq "^PNG image data, $size x $size, [1-4]-bit colormap" <<<"$icon" || fail "${size}x$size icon is: $icon"
    else
        fail "missing the ${size}x$size icon"
    fi
done

apps=$root/pkg/usr/share/applications
entry=$apps/$id.desktop
for desktop in "$entry" "$root/pkg/usr/share/Thunar/sendto/$id.desktop"; do
    desktop-file-validate "$desktop" || fail "${desktop#"$root/pkg"} does not validate"
done
# The menu starts the program and finds the icons by these names.
grep -qx 'Exec=zorvel' "$entry" || fail "desktop entry does not run zorvel"
grep -qx 'Icon=zorvel' "$entry" || fail "desktop entry does not name the zorvel icon"
# Checks the metadata together with the desktop entry it names.
appstreamcli validate-tree --no-net --pedantic "$root/pkg" || fail "AppStream metadata does not validate"

# No application entry may offer to open folders: where no file manager is installed, xdg-mime would take the
# first one offering it as the default. The package's tree is looked at first, as if installed, by a user with
# no settings of their own; the default must be what it is without the package.
if grep -ls '^MimeType=.*inode/directory' "$apps"/*.desktop; then
    fail "an application entry opens folders"
fi
update-desktop-database "$apps"
folder_handler() {
    env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_DATA_DIRS="$1" xdg-mime query default inode/directory
}
system_dirs=/usr/local/share:/usr/share
before=$(folder_handler "$system_dirs")
after=$(folder_handler "$root/pkg/usr/share:$system_dirs")
[ "$after" = "$before" ] || fail "installing makes '$after' open folders instead of '$before'"

if ((failures)); then
    echo "check-deb: $failures problem(s) in $deb" >&2
    exit 1
fi
echo "check-deb: $deb is fine"
