#!/bin/sh
# The real longint on an X server (run under xvfb-run): the window carries its
# icon, a selection in the memo is the PRIMARY selection, and a middle click
# pastes nothing into the memo. Usage: x11_window_test.sh LONGINT X11_PROBE
set -u
longint=$1
probe=$2
fail() { echo "FAIL: $*"; kill "$app" 2>/dev/null; exit 1; }

"$longint" & app=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --class longint | head -n 1)
[ -n "$window" ] || fail "no window of class longint appeared"

icon=$(xprop -id "$window" _NET_WM_ICON | head -n 2)
echo "$icon" | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 _NET_WM_ICON: $icon"

# Someone else owns PRIMARY; a middle click in the memo must not paste it there.
"$probe" own-primary PASTED 10 & owner=$!
sleep 1
[ "$("$probe" primary)" = PASTED ] || fail "the probe could not take PRIMARY"
xdotool mousemove --window "$window" 100 100 click 2
sleep 0.5
# Select all in the memo and copy: the clipboard and PRIMARY hold the memo's one line.
xdotool mousemove --window "$window" 100 100 click 1
xdotool key --window "$window" ctrl+a ctrl+c
sleep 0.5
clipboard=$("$probe" clipboard)
primary=$("$probe" primary)
kill "$owner" 2>/dev/null
[ "$clipboard" = Memo1 ] || fail "the memo holds '$clipboard' after a middle click, not 'Memo1'"
[ "$primary" = Memo1 ] || fail "PRIMARY holds '$primary' after selecting the memo, not 'Memo1'"
kill "$app"
echo "icon, PRIMARY and middle click as they should be"
