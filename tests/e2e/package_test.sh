#!/usr/bin/env bash
# What a user installs: `cmake --install` with --prefix and with DESTDIR, the Debian
# package (its dependencies, lintian, and the unpacked programs backing up a control),
# the manual pages and the systemd units.
source "$(dirname "$0")/qmxsim.sh"
build=${ZZ_BUILD_DIR:?}
src=${ZZ_SOURCE_DIR:?}

expected_files="bin/zizezaz bin/qmxsim share/man/man1/zizezaz.1.gz share/man/man1/qmxsim.1.gz
  share/doc/zizezaz/README.md share/doc/zizezaz/copyright share/doc/zizezaz/examples/add_list.txt
  share/doc/zizezaz/examples/backup-control.conf libexec/zizezaz/zizezaz-backup-control
  lib/systemd/system/zizezaz-backup@.service lib/systemd/system/zizezaz-backup@.timer"

cmake --install "$build" --prefix "$work/prefix" >install.out 2>&1 || fail "install --prefix: $(cat install.out)"
DESTDIR=$work/staged cmake --install "$build" --prefix /opt/zz >install.out 2>&1 ||
  fail "install with DESTDIR: $(cat install.out)"
for f in $expected_files; do
  [ -f "$work/prefix/$f" ] || fail "--prefix: $f missing"
  [ -f "$work/staged/opt/zz/$f" ] || fail "DESTDIR: $f missing"
done
[ -x "$work/prefix/libexec/zizezaz/zizezaz-backup-control" ] || fail "the backup script is not executable"
grep -qx "ExecStart=/opt/zz/libexec/zizezaz/zizezaz-backup-control %i" \
  "$work/staged/opt/zz/lib/systemd/system/zizezaz-backup@.service" ||
  fail "the service does not name the installed script: $(grep Exec "$work/staged/opt/zz/lib/systemd/system/zizezaz-backup@.service")"

# The units as installed, their script and manual page where the units name them.
(cd "$work/prefix/lib/systemd/system" &&
  MANPATH=$work/prefix/share/man systemd-analyze verify zizezaz-backup@.service zizezaz-backup@.timer) \
  >verify.out 2>&1 || fail "systemd-analyze verify: $(cat verify.out)"
[ -s verify.out ] && fail "systemd-analyze verify says: $(cat verify.out)"

# The manual pages: no roff warning, and man renders them.
for page in zizezaz qmxsim; do
  warnings=$(groff -man -ww -z "$src/dist/man/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  MANWIDTH=80 man -l "$work/prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -q '^NAME' ||
    fail "man -l $page.1.gz renders nothing"
done

# The manual names every variable the README names, the files a run writes and the
# letters the usage screens do not show.
page=$(zcat "$work/prefix/share/man/man1/zizezaz.1.gz" | sed 's/\\-/-/g; s/\\e/\\/g')
for variable in $(grep -o 'ZIZEZAZ_[A-Z_]*[A-Z]' "$src/README.md" | sort -u); do
  grep -q "$variable" <<< "$page" || fail "zizezaz.1 does not name $variable"
done
for name in .BCK .LST .ERR .UND .PART; do
  grep -qF "$name" <<< "$page" || fail "zizezaz.1 does not name the $name files"
done
for letter in W K O T U Y '\$'; do
  grep -qE "^\.(B|BR|BI) $letter" <<< "$page" || fail "zizezaz.1 does not show the option $letter"
done

# The package, built from the same tree.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb") >cpack.out 2>&1 ||
  fail "cpack: $(tail -5 cpack.out)"
deb=$(ls "$work"/deb/zizezaz_*_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
  fail "no package named zizezaz_<version>_<arch>.deb: $(ls "$work/deb")"
  exit 1
fi
version=$("$bin" --version)
[[ $(basename "$deb") == "zizezaz_${version#zizezaz }_$(dpkg --print-architecture).deb" ]] ||
  fail "package $(basename "$deb") for $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libgensio* ]] || fail "Depends lacks the serial library: $depends"
if command -v lintian >/dev/null; then
  lintian "$deb" >lintian.out 2>&1
  grep -E '^E: ' lintian.out && fail "lintian reports errors"
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

# The unpacked programs back a control up, as in the quick start.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
for f in $expected_files; do
  case $f in lib/*) p=$work/root/$f ;; *) p=$work/root/usr/$f ;; esac
  [ -f "$p" ] || fail "package: $f missing"
done
mkdir -p ctl
cp -r "$src/examples/control/." ctl/
sim="$work/root/usr/bin/qmxsim" serve com1 ctl
"$work/root/usr/bin/zizezaz" PKG F </dev/null >backup.out 2>&1
rc=$?
[ $rc -eq 0 ] && grep -qa $'QMX:\\\\PROG\\\\FLANGE.H\t\t' PKG.LST ||
  fail "the packaged zizezaz backing up the packaged qmxsim: exit $rc $(tail -3 backup.out)"

exit $((failures > 0))
