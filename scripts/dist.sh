#!/usr/bin/env bash
# Writes the release archives of the committed tree into dist/ (`make dist`):
#
#   postsift-V-win64.zip, postsift-V-win32.zip   POSTSIFT.EXE, POSTSIFT.DOC, POSTSIFT.CFG,
#                                                LICENSE.TXT, FILE_ID.DIZ, as a DOS file area
#                                                lists them
#   postsift-V-linux-x86_64.tar.gz               a static binary, its manual page, the README,
#                                                the licence and a sample configuration
#   postsift_V_amd64.deb                         the Debian package, with the README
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
# The manual page and the source of POSTSIFT.DOC, each with the pieces they share put in.
manual=$work/linux/postsift.1
windows_manual=$work/linux/POSTSIFT.DOC.roff

# --- the texts ---
# POSTSIFT.DOC, the manual for Windows, as plain text: ASCII only, at most 79 columns, CR LF, no
# page header or footer. Letters beyond ASCII are spelt out (oe for o umlaut, cent for the cent
# sign); one that is not known here fails the build. A line of an example that is wider is
# folded at a blank, its rest indented below it.
render_manual() { # <roff source>
  local warnings
  warnings=$( { printf '%s\n' '.char \[:a] ae' '.char \[:o] oe' '.char \[:u] ue' '.char \[:A] Ae' \
    '.char \[:O] Oe' '.char \[:U] Ue' '.char \[ss] ss' '.char \[ct] cent'; cat "$1"; } |
    groff -man -Tascii -rLL=78n -P -cbuo -ww 2>&1 >"$work/manual.txt") || true
  if [ -n "$warnings" ]; then
    echo "dist: the manual does not render cleanly:" >&2
    echo "$warnings" >&2
    exit 1
  fi
  python3 - "$work/manual.txt" <<'EOF'
import sys
# The page's header and footer name a manual page, which POSTSIFT.DOC is not.
text = open(sys.argv[1], encoding="ascii").read().splitlines()[1:]
while text and not text[-1].strip():
    text.pop()
text.pop()
while text and not text[0].strip():
    text.pop(0)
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
# word, no base skipped; then, for the Linux one, how a board's DOS paths are found (nothing
# after the last count is read).
sample_configuration() { # <directory> <line end> [note line]...
  local end=$2
  printf '%s%s' "$1" "$end" BOTH "$end" ASK "$end" 1 "$end" "Joe Spammer" "$end" 1 "$end" \
    "free money" "$end" 0 "$end"
  shift 2
  [ $# -eq 0 ] || printf "%s$end" "$@"
}
# How a board kept for DOS or Windows is reached from Linux, in three lines.
dos_paths=(
  'A board kept for DOS or Windows stores its paths as C:\RENEGADE\DATA\ and so'
  'on: run postsift from a directory that holds a link C: to the drive'"'"'s root'
  '(ln -s /srv/dos/c C:), or those paths end the run with error 3 (not found).'
)

# The licence, and the years and holder of its copyright line.
copyright=$(sed -n 's/^Copyright (c) //p' LICENSE)
[ -n "$copyright" ] || { echo "dist: no copyright line in LICENSE" >&2; exit 1; }

# The description a DOS file area shows: at most 10 lines of at most 45 characters.
file_id() { # <bits>
  printf '%s\r\n' \
    "POSTSIFT v$version - Renegade BBS message sifter" \
    "Finds messages from or to listed users, or" \
    "holding listed words, in the public message" \
    "bases; shows each one and deletes it when" \
    "asked (ASK) or at once (AUTO), setting only" \
    "the deleted bit of its header. DELETED.LOG" \
    "and --undelete take deletions back." \
    "A $1-bit Windows console program for Vista" \
    "or later, not for DOS. With POSTSIFT.DOC." \
    "Freeware, MIT licence."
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
render_manual "$windows_manual" >"$work/POSTSIFT.DOC"
for bits in 64 32; do
  stage=$work/zip$bits
  mkdir -p "$stage"
  cp "$work/win$bits/postsift.exe" "$stage/POSTSIFT.EXE"
  cp "$work/POSTSIFT.DOC" "$stage/POSTSIFT.DOC"
  sample_configuration 'C:\RENEGADE\' $'\r\n' >"$stage/POSTSIFT.CFG"
  sed 's/$/\r/' LICENSE >"$stage/LICENSE.TXT"
  file_id $bits >"$stage/FILE_ID.DIZ"
  settle "$stage"
  python3 scripts/dist_zip.py "$out/postsift-$version-win$bits.zip" "$stage" \
    FILE_ID.DIZ LICENSE.TXT POSTSIFT.CFG POSTSIFT.DOC POSTSIFT.EXE
done

# --- the Linux tar.gz ---
name=postsift-$version
stage=$work/tar/$name
mkdir -p "$stage/bin" "$stage/share/man/man1"
cp "$work/linux/postsift" "$stage/bin/postsift"
cp "$manual" "$stage/share/man/man1/postsift.1"
cp README.md "$stage/README.md"
cp LICENSE "$stage/LICENSE"
sample_configuration /srv/renegade/ $'\n' "${dos_paths[@]}" >"$stage/postsift.cfg"
settle "$work/tar"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --format=gnu -C "$work/tar" -cf - "$name" |
  gzip -9n >"$out/$name-linux-x86_64.tar.gz"

# --- the Debian package ---
stage=$work/deb
doc=$stage/usr/share/doc/postsift
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/man/man1" "$doc/examples"
cp "$work/debian/postsift" "$stage/usr/bin/postsift"
gzip -9n <"$manual" >"$stage/usr/share/man/man1/postsift.1.gz"
sample_configuration /srv/renegade/ $'\n' "${dos_paths[@]}" >"$doc/examples/postsift.cfg"
gzip -9n <README.md >"$doc/README.md.gz"
{
  printf 'postsift for Debian\n-------------------\n\n'
  printf '%s\n' "${dos_paths[@]}"
  printf '\nA sample configuration is in examples/postsift.cfg; the rest is told in\n'
  printf 'README.md.gz and in postsift(1).\n'
} >"$doc/README.Debian"
# The machine-readable form (copyright-format 1.0), the licence text from LICENSE.
{
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: postsift\n\nFiles: *\nCopyright: %s\nLicense: Expat\n' "$copyright"
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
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
 postsift searches the public message bases of a Renegade BBS (private mail
 too when asked) for messages from or to listed users, or holding listed words,
 shows each one on an 80x25 console and deletes it when asked (ASK mode) or at
 once (AUTO mode). A deletion sets
 only the deleted bit of the message's header record, in place, so the board
 may keep running meanwhile. Boards kept for DOS or Windows are read as they
 are.
EOF
settle "$stage/DEBIAN"
dpkg-deb --root-owner-group -Zgzip -z9 --build "$stage" "$out/postsift_${version}_amd64.deb" >/dev/null

(cd "$out" && sha256sum -- *.zip *.tar.gz *.deb >SHA256SUMS)
echo "dist: written to $out/:"
cat "$out/SHA256SUMS"
