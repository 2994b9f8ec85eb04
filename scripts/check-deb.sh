#!/usr/bin/env bash
# Inspects a built Debian package without installing it: its control fields, the files it puts in place, and
# that the program in it is a plain release build. Usage: scripts/check-deb.sh path/to/zorvel_*.deb
set -euo pipefail
deb=$1
failures=0

fail() {
    echo "check-deb: $*" >&2
    failures=$((failures + 1))
}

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

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/zorvel ./usr/share/applications/io.github.zorvel.zorvel.desktop \
            ./usr/share/icons/hicolor/32x32/apps/zorvel.png ./usr/share/icons/hicolor/scalable/apps/zorvel.svg; do
    grep -qxF "$path" <<<"$contents" || fail "missing $path"
done
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vxF -e ./ -e ./usr/ || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
bin=$root/usr/bin/zorvel
[ -x "$bin" ] || fail "usr/bin/zorvel is not executable"
if readelf --dynamic "$bin" | grep -Eq 'NEEDED.*(libasan|libubsan)'; then
    fail "usr/bin/zorvel is linked with a sanitizer runtime"
fi
if readelf --sections "$bin" | grep -q '\.debug_info'; then
    fail "usr/bin/zorvel is not stripped"
fi
icon=$(file --brief "$root/usr/share/icons/hicolor/32x32/apps/zorvel.png")
grep -Eq '^PNG image data, 32 x 32, [1-4]-bit colormap' <<<"$icon" || fail "32x32 icon is: $icon"
entry=$root/usr/share/applications/io.github.zorvel.zorvel.desktop
desktop-file-validate "$entry" || fail "desktop entry does not validate"
# The menu starts the program and finds the icons by these names.
grep -qx 'Exec=zorvel' "$entry" || fail "desktop entry does not run zorvel"
grep -qx 'Icon=zorvel' "$entry" || fail "desktop entry does not name the zorvel icon"

if ((failures)); then
    echo "check-deb: $failures problem(s) in $deb" >&2
    exit 1
fi
echo "check-deb: $deb is fine"
