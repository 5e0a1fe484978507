#!/usr/bin/env bash
# The release archives of the last commit, built twice from clones of it: the second from a
# path of another length, with the clock nine days later, another time zone, umask, user and
# host name. Both must give the same SHA256SUMS, and nothing of either build path, the user or
# the host may be found in any archive or in any file inside one. The first build's archives
# are then checked member by member (check_dist.py). A clone refuses `make dist` once a file
# in it is changed.
#
# usage: reproducible.sh DEMO_BOARD_TOOL   (from the top of the tree; JOBS is passed on)
set -euo pipefail
top=$(pwd)
demo_tool=$(realpath "$1")
jobs=${JOBS:-4}
scratch=$(mktemp -d /tmp/postsift-dist.XXXXXX)
[ -n "${KEEP_SCRATCH:-}" ] || trap 'rm -rf "$scratch"' EXIT
first=$scratch/a
second=$scratch/the-second-build-of-postsift-in-a-longer-path/b
commit=$(git rev-parse HEAD)
for clone in "$first" "$second"; do
  git clone --quiet --no-local --no-checkout "$top" "$clone"
  git -C "$clone" checkout --quiet "$commit"
done
start=$(date +%s)

(cd "$first" && make --no-print-directory dist JOBS="$jobs" >"$scratch/first.log" 2>&1) ||
  { cat "$scratch/first.log"; exit 1; }

# Another host name needs a namespace of its own (root, or unprivileged namespaces); without
# one the variable alone is changed.
other_host=postsift-other-build-host
other_user=postsift-other-builder
rehost=()
if unshare --uts true 2>/dev/null; then
  rehost=(unshare --uts sh -c 'hostname "$0" && exec "$@"' "$other_host")
fi
(
  cd "$second"
  umask 077
  export TZ=Pacific/Kiritimati USER=$other_user LOGNAME=$other_user HOSTNAME=$other_host
  "${rehost[@]}" faketime -f +9d make --no-print-directory dist JOBS="$jobs" >"$scratch/second.log" 2>&1
) || { cat "$scratch/second.log"; exit 1; }
echo "reproducible: two builds in $(($(date +%s) - start)) s"

status=0
if ! cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
  echo "FAIL: the second build gave other bytes:"
  diff "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" || true
  status=1
fi

# Every archive and every file in it, unpacked, searched for what may not be there.
unpacked=$scratch/unpacked
for dist in "$first/dist" "$second/dist"; do
  into=$unpacked/$(basename "$(dirname "$dist")")
  mkdir -p "$into"
  for archive in "$dist"/*; do
    case $archive in
      *.zip) unzip -q -o "$archive" -d "$into/${archive##*/}.d" ;;
      *.tar.gz) mkdir -p "$into/${archive##*/}.d" && tar -xzf "$archive" -C "$into/${archive##*/}.d" ;;
      *.deb) dpkg-deb -R "$archive" "$into/${archive##*/}.d" ;;
    esac
  done
  find "$into" -type f -name '*.gz' -exec gzip -dk {} +
  cp "$dist"/* "$into/"
done
host=$(uname -n)
needles=("$first" "$second" "$top" "$other_host" "$other_user")
# A short host name ("vm") is found in any binary by chance; only a longer one is looked for.
[ ${#host} -ge 6 ] && needles+=("$host")
[ -n "${USER:-}" ] && [ ${#USER} -ge 6 ] && needles+=("$USER")
for needle in "${needles[@]}"; do
  if found=$(grep -r -a -l -F -- "$needle" "$unpacked"); then
    echo "FAIL: \"$needle\" is found in:"
    echo "$found"
    status=1
  fi
done

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit") \
  python3 "$top/tests/dist/check_dist.py" "$first/dist" "$demo_tool" \
  "$(sed -n 's/^project(postsift VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")" "$first" || status=1

echo "a change" >>"$first/README.md"
if (cd "$first" && make --no-print-directory dist JOBS="$jobs" >"$scratch/dirty.log" 2>&1) ||
  ! grep -q "uncommitted changes" "$scratch/dirty.log"; then
  echo "FAIL: make dist did not refuse a changed tree:"
  cat "$scratch/dirty.log"
  status=1
fi
[ $status -eq 0 ] && echo "reproducible: the same bytes from both builds, no build path, user or host in them"
exit $status
