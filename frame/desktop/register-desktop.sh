#!/bin/sh
# Makes the desktop open ZIP archives with Tarvo run from a build folder, for the
# current user only: installs the desktop entry (pointing at the given program,
# default the build's bin/tarvo) and the icons under ~/.local/share and makes it
# the default application of the ZIP types. Run again after moving the program.
# An installed package needs none of this.
#   frame/desktop/register-desktop.sh [PATH-TO-TARVO]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/bin/tarvo}
if [ ! -x "$program" ]; then
  echo "No program at $program; build first (./run.sh) or name it." >&2
  exit 1
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
cli=$(dirname "$program")/tarvo-cli
data=${XDG_DATA_HOME:-$HOME/.local/share}
apps=$data/applications
entry=org.tarvo.Tarvo.desktop
mkdir -p "$apps"
# The program path goes in quoted, as the desktop entry format asks for a path with blanks.
escaped=$(printf '%s' "$program" | sed 's/[\\"`$]/\\&/g')
case $cli in
  *[!A-Za-z0-9/._-]*) action='/^Actions=/d; /^\[Desktop Action/,$d' ;;  # not worth quoting twice over
  *) action="s|do tarvo-cli |do $cli |" ;;
esac
sed -e "0,/^Exec=/s|^Exec=.*|Exec=\"$escaped\" %F|" -e "s|^TryExec=.*|TryExec=$escaped|" -e "$action" \
  "$here/$entry" > "$apps/$entry"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$data/icons/hicolor/${size}x$size/apps"
  cp "$here/icons/tarvo-$size.png" "$data/icons/hicolor/${size}x$size/apps/tarvo.png"
done
mkdir -p "$data/icons/hicolor/scalable/apps"
cp "$here/icons/tarvo.svg" "$data/icons/hicolor/scalable/apps/tarvo.svg"
for type in application/zip application/x-zip application/x-zip-compressed; do
  xdg-mime default "$entry" "$type"
done
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$apps" >/dev/null 2>&1 || true
fi
echo "ZIP archives now open with $program"
