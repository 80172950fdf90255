#!/bin/sh
# The real longint on an X server (run under xvfb-run): the window carries its
# icon at every size, a selection in the memo is the PRIMARY selection, and a middle click
# pastes nothing into the memo. Usage: x11_window_test.sh LONGINT X11_PROBE
set -u
longint=$1
probe=$2
fail() { echo "FAIL: $*"; kill "$app" 2>/dev/null; exit 1; }

# On the X server, whatever platform the tests around it run on (QT_QPA_PLATFORM=offscreen ctest).
export QT_QPA_PLATFORM=xcb
"$longint" & app=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --class longint | head -n 1)
[ -n "$window" ] || fail "no window of class longint appeared"

icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 48 128; do  # Qt hands the window manager the sizes up to 128
  echo "$icons" | grep -q "Icon ($size x $size)" || fail "no $size x $size _NET_WM_ICON among: $icons"
done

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
