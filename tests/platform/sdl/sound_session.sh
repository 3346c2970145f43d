# Shared by the tests that play the live show into a real sound server of their own. Sourced after
# x_session.sh; stops the servers (and a recording, `record_pid`) before x_session's clean-up.
#
# Everything the servers keep lives in the scratch folder, so that they run as root too and meet
# no other test's servers. The clients (pactl, parecord, the show) never start a server of their
# own: waiting for the test's, they would race it for its folder or leave one behind. No session
# bus either, until a test starts one of its own (PipeWire's), so that nothing starts one on its
# own and leaves it behind.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/pulse" "$XDG_CONFIG_HOME/pulse"
chmod 700 "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/pulse"
echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

server_pids=()
record_pid=""
stop_servers() {
  [ -n "$record_pid" ] && kill "$record_pid" 2>/dev/null
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${server_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
}
trap 'stop_servers; cleanup' EXIT

start_server() {  # NAME ARGS...: a server in the background, its output in $work/NAME.log
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  server_pids+=($!)
}

# PulseAudio with one null sink, show_sink (48 kHz, one channel), whose monitor the test records.
start_pulseaudio() {
  cat >"$work/server.pa" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=show_sink rate=48000 channels=1
set-default-sink show_sink
PA
  start_server pulseaudio pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -F "$work/server.pa"
}

# True once a server answers pactl, within 20 s.
server_answers() {
  for _ in $(seq 200); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
