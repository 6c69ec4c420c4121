#!/bin/sh
# Makes the desktop open ZIP archives with Tarvo, for the current user only:
# installs tarvo.desktop (pointing at the given program, default the build's
# bin/tarvo) under ~/.local/share/applications and makes it the default
# application of the ZIP types. Run again after moving the program.
#   frame/desktop/register-desktop.sh [PATH-TO-TARVO]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/bin/tarvo}
if [ ! -x "$program" ]; then
  echo "No program at $program; build first (./run.sh) or name it." >&2
  exit 1
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
# The program path goes in quoted, as the desktop entry format asks for a path with blanks.
escaped=$(printf '%s' "$program" | sed 's/[\\"`$]/\\&/g')
sed "s|^Exec=.*|Exec=\"$escaped\" %f|" "$here/tarvo.desktop" > "$apps/tarvo.desktop"
for type in application/zip application/x-zip application/x-zip-compressed; do
  xdg-mime default tarvo.desktop "$type"
done
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$apps" >/dev/null 2>&1 || true
fi
echo "ZIP archives now open with $program"
