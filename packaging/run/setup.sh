#!/bin/sh
# Zavrin's per-user installer: the .run unpacks itself into a temporary folder and
# runs this script there with the arguments it was given.
#
#   /S            install without asking anything
#   --updated     an update of the installed copy (the updater passes it)
#   --force-run   start the installed program afterwards, detached
#   --prefix DIR  put the program in DIR (default: the installed copy's folder, else
#                 ~/.local/opt/zavrin)
#
# The program goes into DIR/app-VERSION-N with DIR/current a link to it, so that an
# update unpacks beside the old copy and takes its place in one rename: a failed
# update leaves the old copy working. Outside DIR it puts ~/.local/bin/zavrin (a
# link), the desktop entry, the icons and the AppStream metadata under
# ~/.local/share, and lists everything it put there in DIR/manifest, which
# DIR/uninstall reads to remove exactly that.
set -eu

VERSION='@VERSION@'
APP_ID='@APP_ID@'
here=$(cd "$(dirname "$0")" && pwd)

fail() { printf 'Zavrin installer: %s\n' "$*" >&2; exit 1; }

silent=no
updated=no
force_run=no
prefix=""
while [ $# -gt 0 ]; do
  case "$1" in
    /S) silent=yes ;;
    --updated) updated=yes ;;
    --force-run) force_run=yes ;;
    --prefix) [ $# -ge 2 ] || fail "--prefix needs a folder"; prefix=$2; shift ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    *) fail "unknown argument: $1 (known: /S, --updated, --force-run, --prefix DIR)" ;;
  esac
  shift
done

case "${HOME:-}" in /*) ;; *) fail "HOME is not set to an absolute folder" ;; esac
data=${XDG_DATA_HOME:-}
case "$data" in /*) ;; *) data=$HOME/.local/share ;; esac
bin_link=$HOME/.local/bin/zavrin

# Where the program goes: --prefix, else where the installed copy is (its link
# names it), else the default.
if [ -z "$prefix" ] && [ -L "$bin_link" ]; then
  target=$(readlink "$bin_link")
  case "$target" in /*/current/bin/zavrin) prefix=${target%/current/bin/zavrin} ;; esac
fi
[ -n "$prefix" ] || prefix=$HOME/.local/opt/zavrin
case "$prefix" in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
# The desktop entry names the program by this path; keep it to characters that
# need no escaping there.
case "$prefix" in
  *'"'* | *'`'* | *'$'* | *'\'* | *'%'* | *"
"*) fail "the folder $prefix holds a character the desktop entry cannot carry" ;;
esac
program=$prefix/current/bin/zavrin

if [ "$silent" = no ]; then
  [ -t 0 ] || fail "no terminal to ask on: start it with /S to install without asking"
  if [ "$updated" = yes ]; then what="Update Zavrin to $VERSION"; else what="Install Zavrin $VERSION"; fi
  printf '%s in %s? [Y/n] ' "$what" "$prefix"
  read -r answer || answer=n
  case "$answer" in "" | y | Y | yes | Yes) ;; *) echo "Nothing was installed."; exit 1 ;; esac
fi

manifest=$prefix/manifest
created_dirs=""
# Makes a folder and remembers each level it created, for the uninstaller.
make_dir() {
  missing=""
  d=$1
  while [ ! -d "$d" ]; do
    missing="$d
$missing"
    d=$(dirname "$d")
  done
  mkdir -p "$1"
  created_dirs="$created_dirs$missing"
}
# Puts a file in place through a temporary name and one rename.
place() {  # SOURCE TARGET
  make_dir "$(dirname "$2")"
  cp "$1" "$2.zavrin-new"
  mv -f "$2.zavrin-new" "$2"
}

make_dir "$prefix"

# 1. The new copy, beside the old one, checked before it is used.
n=$$
while [ -e "$prefix/app-$VERSION-$n" ]; do n=$((n + 1)); done
copy=app-$VERSION-$n
partial=$prefix/.$copy.partial
trap 'rm -rf "$partial"' EXIT
rm -rf "$partial"
cp -R "$here/app" "$partial"
mv "$partial" "$prefix/$copy"
if ! got=$("$prefix/$copy/bin/zavrin" --version 2>&1) || [ "$got" != "Zavrin $VERSION" ]; then
  rm -rf "$prefix/$copy"
  fail "the new copy does not start ($got); the installed one stays as it was"
fi

# 2. The switch: one rename of the link.
[ ! -e "$prefix/current" ] || [ -L "$prefix/current" ] || fail "$prefix/current is not a link"
ln -s "$copy" "$prefix/.current.new"
mv -T "$prefix/.current.new" "$prefix/current"
for d in "$prefix"/app-*; do
  [ "$d" = "$prefix/$copy" ] || rm -rf "$d"
done

# 3. What the desktop finds outside the program's folder.
files=""
new_files() { files="$files$1
"; }
app_share=$prefix/$copy/share
desktop=$data/applications/$APP_ID.desktop
make_dir "$(dirname "$desktop")"
exec_path=$program
case "$program" in *' '*) exec_path="\"$program\"" ;; esac
sed "s|^Exec=.*|Exec=$exec_path %F|" "$app_share/applications/$APP_ID.desktop" > "$desktop.zavrin-new"
mv -f "$desktop.zavrin-new" "$desktop"
new_files "$desktop"
for icon in "$app_share"/icons/hicolor/*/apps/"$APP_ID".*; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  target=$data/icons/hicolor/$size/apps/$(basename "$icon")
  place "$icon" "$target"
  new_files "$target"
done
metainfo=$data/metainfo/$APP_ID.metainfo.xml
place "$app_share/metainfo/$APP_ID.metainfo.xml" "$metainfo"
new_files "$metainfo"
make_dir "$(dirname "$bin_link")"
if [ -e "$bin_link" ] && [ ! -L "$bin_link" ]; then
  fail "$bin_link is not a link; it was left as it is"
fi
ln -s "$program" "$bin_link.zavrin-new"
mv -T "$bin_link.zavrin-new" "$bin_link"

# 4. The manifest: what this copy put in place, the folders every install made, and
# the files of an older version that this one no longer has go.
old_dirs=""
if [ -f "$manifest" ]; then
  old_dirs=$(sed -n 's/^dir //p' "$manifest")
  sed -n 's/^file //p' "$manifest" | while IFS= read -r f; do
    case "$files" in *"$f
"*) ;; *) rm -f -- "$f" ;; esac
  done
fi
{
  printf '%s\n' "$files" | sed '/^$/d; s/^/file /'
  printf 'link %s\n' "$bin_link"
  printf '%s\n%s\n' "$old_dirs" "$created_dirs" | sed '/^$/d' | sort -u | sed 's/^/dir /'
} > "$manifest.new"
mv -f "$manifest.new" "$manifest"
place "$here/uninstall" "$prefix/uninstall"
chmod 755 "$prefix/uninstall"

if [ "$silent" = no ]; then
  printf 'Zavrin %s is installed in %s.\n' "$VERSION" "$prefix"
  printf 'Start it from the applications menu or with %s. To remove it: %s/uninstall\n' "$bin_link" "$prefix"
fi
if [ "$force_run" = yes ]; then
  setsid -f "$program" </dev/null >/dev/null 2>&1 || true
fi
exit 0
