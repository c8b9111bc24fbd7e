#!/usr/bin/env bash
# Builds a Release of Zavrin and writes its packages to dist/:
#   zavrin_{version}_amd64.deb   the Debian package (under /usr; dependencies from dpkg-shlibdeps)
#   Zavrin-{version}.run         the per-user installer (makeself), with its libraries
#   latest.yml                   the update feed, made from the .run built here
#   *.sig                        Ed25519 signatures of latest.yml and the .run
#
# usage: bash scripts/package.sh [--version X.Y.Z] [--dist DIR] [--build DIR]
#
# The signing key is the PEM file that ZAVRIN_SIGNING_KEY names, else a development
# key in ~/.config/zavrin-dev/ (made on first use, so builds on one machine sign
# alike). The program is built to trust that key's public half only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() { echo "package: $*" >&2; exit 1; }

version=""
dist=$root/dist
build=$root/build-rel
while [ $# -gt 0 ]; do
  case "$1" in
    --version) [ $# -ge 2 ] || die "--version needs X.Y.Z"; version=$2; shift 2 ;;
    --version=*) version=${1#--version=}; shift ;;
    --dist) [ $# -ge 2 ] || die "--dist needs a folder"; dist=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || die "--build needs a folder"; build=$2; shift 2 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown argument: $1" ;;
  esac
done
if [ -z "$version" ]; then
  version=$(sed -n 's/^set(ZAVRIN_VERSION "\([0-9.]*\)".*/\1/p' CMakeLists.txt)
fi
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "the version must be X.Y.Z, not '$version'"
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

key=${ZAVRIN_SIGNING_KEY:-}
if [ -z "$key" ]; then
  key=$HOME/.config/zavrin-dev/update-signing-key.pem
  if [ ! -f "$key" ]; then
    (umask 077 && mkdir -p "$(dirname "$key")" && openssl genpkey -algorithm ed25519 -out "$key.new" && mv "$key.new" "$key")
    echo "package: made a development signing key, $key"
  fi
fi
[ -r "$key" ] || die "cannot read the signing key $key"
key=$(cd "$(dirname "$key")" && pwd)/$(basename "$key")

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
t0=$(date +%s)
mkdir -p "$build"
log=$build/package-build.log
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVRIN_SANITIZE=OFF -DZAVRIN_TESTS=OFF -DZAVRIN_BENCH=OFF \
         -DZAVRIN_FUZZ=OFF -DZAVRIN_VERSION="$version" -DZAVRIN_UPDATE_SIGNING_KEY="$key" &&
       cmake --build "$build" -j"$jobs"; } >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  die "the Release build failed (the whole log: $log)"
fi
echo "package: built $version in $(( $(date +%s) - t0 )) s (log: $log)"

rm -f "$dist"/zavrin_*.deb "$dist"/Zavrin-*.run "$dist"/Zavrin-*.run.sig "$dist"/latest.yml "$dist"/latest.yml.sig

# The Debian package.
rm -rf "$build/dist"
(cd "$build" && cpack -G DEB >/dev/null)
deb=zavrin_${version}_amd64.deb
[ -f "$build/dist/$deb" ] || die "cpack wrote no $deb"
mv "$build/dist/$deb" "$dist/$deb"

# The per-user installer: the installed tree with its libraries, and the script
# that puts it in place.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
payload=$stage/payload
cmake --install "$build" --prefix "$payload/app" --strip >/dev/null
/usr/bin/python3 packaging/bundle_libs.py "$payload/app" >"$stage/bundled.txt"
app_id=$(sed -n 's/^Icon=//p' "$build/packaging/"*.desktop)
sed -e "s/@VERSION@/$version/" -e "s/@APP_ID@/$app_id/" packaging/run/setup.sh >"$payload/setup.sh"
cp packaging/run/uninstall "$payload/uninstall"
chmod 755 "$payload/setup.sh" "$payload/uninstall"
# makeself's own header stops at any option it does not know; the installer's
# options are handed to setup.sh instead.
sed 's/^    -\*)$/    --updated | --force-run | --prefix | --prefix=*)\n\tbreak ;;\n    -*)/' \
  /usr/share/makeself/makeself-header.sh >"$stage/header.sh"
grep -q -- '--updated | --force-run' "$stage/header.sh" || die "makeself's header changed: the installer's options would not reach setup.sh"
run=Zavrin-$version.run
makeself --header "$stage/header.sh" --help-header packaging/run/help-header.txt --nox11 --keep-umask \
  --sha256 --nomd5 --nocrc --noprogress --tar-quietly --quiet \
  "$payload" "$dist/$run" "Zavrin $version" ./setup.sh >/dev/null

# The feed, from the file built here.
sha512=$(openssl dgst -sha512 -binary "$dist/$run" | base64 -w0)
size=$(stat -c %s "$dist/$run")
cat >"$dist/latest.yml" <<FEED
version: $version
files:
  - url: $run
    sha512: $sha512
    size: $size
path: $run
sha512: $sha512
releaseDate: '$(date -u +%Y-%m-%dT%H:%M:%S.000Z)'
FEED

for f in latest.yml "$run"; do
  openssl pkeyutl -sign -inkey "$key" -rawin -in "$dist/$f" -out "$dist/$f.sig"
done

echo "package: $(wc -l <"$stage/bundled.txt") libraries bundled in the .run"
(cd "$dist" && ls -l "$deb" "$run" "$run.sig" latest.yml latest.yml.sig | awk '{ printf "package: %10d  %s\n", $5, $9 }')
