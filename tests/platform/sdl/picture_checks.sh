# Shared by the live host's end-to-end tests: what a window shows, read from screenshots. Sourced
# after x_session.sh; `render`, when not empty, is the render tool, whose frames faded.png and
# later.png in `work` (made by render_frames) the window's picture is compared with.

# The render tool's frames a window's picture is compared with, from the data files in DATA:
# faded.png after the fade-in and later.png after the scroll's touch-up (the band's last column).
# Usage: render_frames RENDER DATA; nothing is made when RENDER is empty, and the test ends (a
# failure) when the tool makes no frames.
render_frames() {
  [ -z "$1" ] && return 0
  "$1" --dir "$2" --quiet --snapshot 8="$work/faded.png" --snapshot 30="$work/later.png" ||
    { echo "FAIL: the render tool $1 made no frames"; exit 1; }
}

# True when window ID's picture (the rectangle CROP of it, WxH+X+Y, when given), taken at the
# centre of each screen pixel, is faded.png or later.png exactly. Sets `differ` to the number of
# screen pixels that differ from the last frame compared, for the caller's message.
shot_is_render_frame() {
  xwd -id "$1" -silent >"$work/shot.xwd" 2>/dev/null &&
    convert "$work/shot.xwd" ${2:+-crop "$2" +repage} -filter point -resize '320x200!' \
      "$work/centres.png" 2>/dev/null || return 1
  for frame in faded later; do
    differ=$(compare -metric AE "$work/centres.png" "$work/$frame.png" null: 2>&1)
    [ "$differ" = 0 ] && return 0
  done
  return 1
}

# Mean red, green and blue (0..255) of a rectangle of the window: x y width height.
mean_colour() {
  xwd -id "$1" -silent >"$work/shot.xwd" 2>/dev/null || return 1
  convert "$work/shot.xwd" -crop "${4}x${5}+${2}+${3}" +repage \
    -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]' info: 2>/dev/null
}

is_red() { [ "$1" -gt 200 ] && [ "$2" -lt 40 ] && [ "$3" -lt 40 ]; }
is_black() { [ "$1" -lt 20 ] && [ "$2" -lt 20 ] && [ "$3" -lt 20 ]; }

# The picture's rectangle in a window of WIDTH HEIGHT, 4:3 as large as fits and centred: sets px,
# py, pw and ph.
picture_place() {
  if [ $(($1 * 3)) -ge $(($2 * 4)) ]; then
    ph=$2
    pw=$((($2 * 4 + 1) / 3))
  else
    pw=$1
    ph=$((($1 * 3 + 2) / 4))
  fi
  px=$((($1 - pw) / 2))
  py=$((($2 - ph) / 2))
}

# True once the window shows the band: rows 50..149 red, the rows above black, and black bars
# outside the 4:3 picture. Looks again for up to $2 seconds while the show fades in.
shows_band() {
  local id=$1 limit=$2 size
  for _ in $(seq $((limit * 4))); do
    size=$(window_size "$id")
    picture_place ${size% *} ${size#* }
    local band top bar=""
    band=$(mean_colour "$id" $((px + pw / 10)) $((py + ph * 70 / 200)) $((pw * 8 / 10)) $((ph * 60 / 200)))
    top=$(mean_colour "$id" $((px + pw / 10)) $((py + ph * 10 / 200)) $((pw * 8 / 10)) $((ph * 30 / 200)))
    if [ "$px" -gt 4 ]; then
      bar=$(mean_colour "$id" 0 $((py + ph * 70 / 200)) $((px - 2)) $((ph * 60 / 200)))
    fi
    if [ -n "$band" ] && [ -n "$top" ] && is_red $band && is_black $top &&
      { [ -z "$bar" ] || is_black $bar; }; then
      return 0
    fi
    sleep 0.25
  done
  echo "band: ${band:-none}, top: ${top:-none}, bar: ${bar:-none}"
  return 1
}

# True once the window's picture, taken at the centre of each screen pixel, is one of the render
# tool's frames exactly. Looks again for up to 5 seconds (the fade-in may still be ending).
matches_render() {
  [ -z "$render" ] && return 0
  local id=$1 size differ=""
  for _ in $(seq 20); do
    size=$(window_size "$id")
    picture_place ${size% *} ${size#* }
    shot_is_render_frame "$id" "${pw}x${ph}+${px}+${py}" && return 0
    sleep 0.25
  done
  echo "at $size: $differ screen pixels differ from the render tool's frame"
  return 1
}

# True once the window ID holds, at its centre, a picture of whole factors FX x FY that is the
# render tool's frame faded.png or later.png with each pixel enlarged to a block of FX x FY, every
# window pixel exactly, and is black everywhere else (but for a CORNER x CORNER square at the
# bottom right, where a compositor draws its pointer, when given). Looks again for up to 10 s
# (the fade-in may still be ending).
shows_whole_blocks() {
  local id=$1 fx=$2 fy=$3 corner=${4:-0} size w h px py pw=$((320 * $2)) ph=$((200 * $3))
  local differ="" bars=""
  for frame in faded later; do
    convert "$work/$frame.png" -sample "${pw}x${ph}!" "$work/$frame-blocks.png"
  done
  for _ in $(seq 40); do
    size=$(window_size "$id")
    w=${size% *} h=${size#* }
    px=$(((w - pw) / 2)) py=$(((h - ph) / 2))
    if xwd -id "$id" -silent >"$work/whole.xwd" 2>/dev/null &&
      convert "$work/whole.xwd" -crop "${pw}x${ph}+${px}+${py}" +repage "$work/picture.png" &&
      bars=$(convert "$work/whole.xwd" -fill black \
        -draw "rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))" \
        -draw "rectangle $((w - corner)),$((h - corner)) $w,$h" -format '%[fx:maxima]' info:); then
      for frame in faded later; do
        differ=$(compare -metric AE "$work/picture.png" "$work/$frame-blocks.png" null: 2>&1)
        [ "$differ" = 0 ] && [ "$bars" = 0 ] && return 0
      done
    fi
    sleep 0.25
  done
  echo "at $size, ${fx} x ${fy}: $differ window pixels differ from the frame's blocks; bars' brightest $bars"
  return 1
}
