#!/usr/bin/env bash
# Writes the release archives of the committed tree into dist/ (`make dist`):
#
#   postsift-V-win64.zip, postsift-V-win32.zip   POSTSIFT.EXE, POSTSIFT.DOC, POSTSIFT.CFG,
#                                                FILE_ID.DIZ, as a DOS file area lists them
#   postsift-V-linux-x86_64.tar.gz               a static binary, its manual page, the README
#                                                and a sample configuration
#   postsift_V_amd64.deb                         the Debian package
#   SHA256SUMS                                   over the four
#
# The same commit gives the same bytes wherever and whenever it is built: every time stamp is
# the commit's (SOURCE_DATE_EPOCH), archive members are sorted with fixed owners and modes,
# build paths are mapped away, executables carry no build id and no link time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${JOBS:-4}

if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "dist: the tree has uncommitted changes; commit them (or stash them) first:" >&2
  git status --short >&2
  exit 1
fi

version=$(sed -n 's/^project(postsift VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no version in CMakeLists.txt" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

# Who answers for the package; the commit's author unless DIST_MAINTAINER says otherwise.
maintainer=${DIST_MAINTAINER:-$(git log -1 --format='%an <%ae>')}

work=build-dist
out=dist
rm -rf "$work" "$out"
mkdir -p "$work" "$out"

# --- the programs ---
# Paths inside the objects are made relative to the tree; the link writes neither a build id
# (Linux) nor a time stamp (PE), and strips the symbols.
prefix_map="-ffile-prefix-map=$top/=  -ffile-prefix-map=$top=."
build() { # <folder> <cxx flags> <link flags> [cmake arguments...]
  local folder=$1 cxxflags=$2 ldflags=$3
  shift 3
  cmake -S . -B "$work/$folder" -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_TESTS=OFF \
    -DPOSTSIFT_WERROR=ON "-DCMAKE_CXX_FLAGS=$cxxflags $prefix_map" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "$@" >/dev/null
  cmake --build "$work/$folder" -j "$jobs" --target postsift -- --no-print-directory >/dev/null
}
build win64 "" "-s -Wl,--no-insert-timestamp" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
build win32 "" "-s -Wl,--no-insert-timestamp" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
build linux "" "-static -s -Wl,--build-id=none"
# The package's binary is linked as Debian links its own: shared, with its hardening flags.
deb_cxxflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
deb_cppflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
deb_ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
build debian "$deb_cppflags $deb_cxxflags" "$deb_ldflags -s -Wl,--build-id=none"
manual=$work/linux/postsift.1

# --- the texts ---
# The manual as plain text for DOS and Windows: ASCII only, at most 79 columns, CR LF. Letters
# beyond ASCII are spelt out (oe for o umlaut, cent for the cent sign); one that is not known
# here fails the build. A line of an example that is wider is folded at a blank, its rest
# indented below it.
render_manual() {
  local warnings
  warnings=$( { printf '%s\n' '.char \[:a] ae' '.char \[:o] oe' '.char \[:u] ue' '.char \[:A] Ae' \
    '.char \[:O] Oe' '.char \[:U] Ue' '.char \[ss] ss' '.char \[ct] cent'; cat "$manual"; } |
    groff -man -Tascii -rLL=78n -P -cbuo -ww 2>&1 >"$work/manual.txt") || true
  if [ -n "$warnings" ]; then
    echo "dist: the manual does not render cleanly:" >&2
    echo "$warnings" >&2
    exit 1
  fi
  python3 - "$work/manual.txt" <<'EOF'
import sys
text = open(sys.argv[1], encoding="ascii").read().splitlines()
while text and not text[-1].strip():
    text.pop()
out = []
for line in text:
    line = line.rstrip()
    indent = " " * (len(line) - len(line.lstrip()) + 2)
    while len(line) > 79:
        cut = line.rfind(" ", len(indent), 80)
        if cut <= len(indent):
            cut = 79
        out.append(line[:cut].rstrip())
        line = indent + line[cut:].lstrip()
    out.append(line)
sys.stdout.write("".join(l + "\r\n" for l in out))
EOF
}

# A sample configuration: the board's directory, both names compared, ASK mode, one user, one
# word, no base skipped.
sample_configuration() { # <directory> <line end>
  printf '%s%s' "$1" "$2" BOTH "$2" ASK "$2" 1 "$2" "Joe Spammer" "$2" 1 "$2" "free money" "$2" 0 "$2"
}

# The description a DOS file area shows: at most 10 lines of at most 45 characters.
file_id() { # <bits>
  printf '%s\r\n' \
    "POSTSIFT v$version - Renegade BBS message" \
    "sifter. Searches every message base of a" \
    "board for messages from or to listed users" \
    "or holding listed words, shows each one and" \
    "deletes it when asked (ASK) or at once" \
    "(AUTO). A deletion sets only the deleted" \
    "bit of the message's header, in place." \
    "A $1-bit Windows console program, not for" \
    "DOS. With POSTSIFT.DOC and a sample CFG."
}

# Every member of an archive gets the commit's time and fixed modes. (The archivers are told
# the time as well: a clock that is not the system's may move the times touch sets.)
settle() { # <folder>
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  find "$1" -name postsift -type f -exec chmod 0755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# --- the Windows zips ---
render_manual >"$work/POSTSIFT.DOC"
for bits in 64 32; do
  stage=$work/zip$bits
  mkdir -p "$stage"
  cp "$work/win$bits/postsift.exe" "$stage/POSTSIFT.EXE"
  cp "$work/POSTSIFT.DOC" "$stage/POSTSIFT.DOC"
  sample_configuration 'C:\RENEGADE\' $'\r\n' >"$stage/POSTSIFT.CFG"
  file_id $bits >"$stage/FILE_ID.DIZ"
  settle "$stage"
  python3 scripts/dist_zip.py "$out/postsift-$version-win$bits.zip" "$stage" \
    FILE_ID.DIZ POSTSIFT.CFG POSTSIFT.DOC POSTSIFT.EXE
done

# --- the Linux tar.gz ---
name=postsift-$version
stage=$work/tar/$name
mkdir -p "$stage/bin" "$stage/share/man/man1"
cp "$work/linux/postsift" "$stage/bin/postsift"
cp "$manual" "$stage/share/man/man1/postsift.1"
cp README.md "$stage/README.md"
sample_configuration /srv/renegade/ $'\n' >"$stage/postsift.cfg"
settle "$work/tar"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --format=gnu -C "$work/tar" -cf - "$name" |
  gzip -9n >"$out/$name-linux-x86_64.tar.gz"

# --- the Debian package ---
stage=$work/deb
doc=$stage/usr/share/doc/postsift
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/man/man1" "$doc/examples"
cp "$work/debian/postsift" "$stage/usr/bin/postsift"
gzip -9n <"$manual" >"$stage/usr/share/man/man1/postsift.1.gz"
sample_configuration /srv/renegade/ $'\n' >"$doc/examples/postsift.cfg"
cat >"$doc/copyright" <<EOF
postsift $version

Copyright (C) $(date -d "@$SOURCE_DATE_EPOCH" +%Y) the authors of postsift.

No licence has been granted for postsift: no one may copy, change or pass it on except as
the law allows without one.
EOF
{
  printf 'postsift (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(date -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"
# The libraries the binary needs, as dpkg-shlibdeps finds them (it wants a debian/control).
mkdir -p "$work/shlibs/debian"
printf 'Source: postsift\n\nPackage: postsift\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$top/$stage/usr/bin/postsift" |
  sed -n 's/^shlibs:Depends=//p')
settle "$stage"
(cd "$stage" && find usr -type f | sort | xargs md5sum) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<EOF
Package: postsift
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size "$stage/usr" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: deletes unwanted messages of a Renegade BBS
 postsift searches every message base of a Renegade BBS for messages from or
 to listed users, or holding listed words, shows each one on an 80x25 console
 and deletes it when asked (ASK mode) or at once (AUTO mode). A deletion sets
 only the deleted bit of the message's header record, in place, so the board
 may keep running meanwhile. Boards kept for DOS or Windows are read as they
 are.
EOF
settle "$stage/DEBIAN"
dpkg-deb --root-owner-group -Zgzip -z9 --build "$stage" "$out/postsift_${version}_amd64.deb" >/dev/null

(cd "$out" && sha256sum -- *.zip *.tar.gz *.deb >SHA256SUMS)
echo "dist: written to $out/:"
cat "$out/SHA256SUMS"
