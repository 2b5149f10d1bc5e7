#!/usr/bin/env bash
# Takes pictures of the real window as a desktop shows it, framed by openbox
# on a private X server: at the screen's own scale, and at QT_SCALE_FACTOR=2
# on a screen twice the size. Each shows the frame, with a name generated.
#   docs/take-desktop-screenshots.sh BUILD_DIR OUT_DIR
# Needs xvfb, openbox, xdotool, x11-utils and imagemagick.
set -euo pipefail

build=$(realpath "$1")
out=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# shellcheck source=../tests/common/x_session.sh
. "$here/../tests/common/x_session.sh"
cleanup() {
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime" "$work/names"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
"$build/tests/makeNamesFile" "$work/names/DurizeDodur.sqlite" "
    CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,
                         Surname TEXT);
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Maarten', 'J', 'Visser');"

# Shoots the program at scale $2 on a screen of $3 into $1, frame and all.
shoot() {
    local file=$1 scale=$2 screen=$3 window x y l r t b size
    x_session_start_xvfb "$screen"
    x_session_start_openbox
    (cd "$work/names" && exec env QT_SCALE_FACTOR="$scale" "$build/quillbrook") >/dev/null 2>&1 &
    x_session_track $!
    window=$(x_session_window /dev/null)
    sleep 0.5
    x_session_scale=$scale x_session_generate_and_copy "$window" >/dev/null
    # Away from the window, so that no control is drawn hovered.
    xdotool mousemove 0 0
    sleep 0.3
    read -r x y < <(x_session_client_origin "$window")
    read -r l r t b < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    size=$(xwininfo -id "$window" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}')
    read -r w h <<<"$size"
    import -window root "$work/root.png"
    # 64 colours keep the picture faithful (grey tones, the icon and the
    # link) at a fraction of the size.
    convert "$work/root.png" -crop $((w + l + r))x$((h + t + b))+$((x - l))+$((y - t)) +repage \
        -strip -colors 64 "$out/$file"
    x_session_stop
}

shoot screenshot-openbox.png 1 1024x768
shoot screenshot-2x.png 2 2560x1600
ls -l "$out"/screenshot-openbox.png "$out"/screenshot-2x.png
