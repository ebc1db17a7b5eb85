# Sourced by ./korvex and ./test: a private X display with a window manager,
# a Wine prefix of this run's own and one persistent wineserver.
#   wine_env_start   sets DISPLAY (unless one is set), WINEPREFIX and friends
#   wine_env_stop    ends the wineserver, the window manager and the display

wine_env_start() {
  local cache=${KORVEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvex}
  WINE_ENV_TMP=$(mktemp -d /tmp/korvex-wine.XXXXXX)
  export XDG_DATA_HOME=$WINE_ENV_TMP/data XDG_CONFIG_HOME=$WINE_ENV_TMP/config XDG_CACHE_HOME=$WINE_ENV_TMP/cache
  export WINEDEBUG=-all LANG=zh_CN.UTF-8
  # winedbg off: a crashing exe must exit at once instead of hanging in the debugger.
  export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=;mshtml="
  WINE_ENV_PIDS=()
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 140); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    WINE_ENV_PIDS+=($!)
    export DISPLAY=":$n"
    local i
    for i in $(seq 100); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    # Without a window manager every hide or destroy of a top-level window stalls.
    openbox >/dev/null 2>&1 &
    WINE_ENV_PIDS+=($!)
  fi
  # A ready prefix is cached: copying it takes a second, making one ten.
  local template="$cache/wineprefix"
  if [ ! -f "$template/.ready" ]; then
    # Made aside and moved into place, so that two runs starting at once
    # never see a half-made template.
    local fresh="$cache/wineprefix.$$"
    mkdir -p "$cache"
    rm -rf "$fresh"
    WINEPREFIX="$fresh" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$fresh" wine reg add 'HKCR\.txt' /ve /d txtfile /f >/dev/null 2>&1
    WINEPREFIX="$fresh" wineserver -w
    touch "$fresh/.ready"
    if [ ! -f "$template/.ready" ]; then
      rm -rf "$template"
      mv "$fresh" "$template"
    fi
    rm -rf "$fresh"
  fi
  cp -a "$template" "$WINE_ENV_TMP/prefix"
  export WINEPREFIX="$WINE_ENV_TMP/prefix"
  wineserver -p
  # The first program started in a prefix starts Wine's services, and the
  # first window starts the desktop process (explorer.exe /desktop); both live
  # on holding whatever standard streams that program had, the desktop about
  # 1.2 s after its last window's program ends, so a pipe reading a script's
  # output would stay open that long. Start them here with streams of their
  # own. Started this way the desktop stays until the wineserver ends;
  # rundll32 returns once the desktop window exists, so that the script does
  # not start a desktop of its own while ours is still starting.
  wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
}

wine_env_stop() {
  wineserver -k 2>/dev/null || true
  local p
  for p in "${WINE_ENV_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  # Small volumes that cases mounted (tools/small_volume.sh) go first.
  local m
  for m in $(findmnt -rn -o TARGET | grep -F "$WINE_ENV_TMP/" | sort -r); do umount -l "$m" 2>/dev/null || true; done
  rm -rf "$WINE_ENV_TMP"
}

# Windows form of a Linux path, through Wine's Z: drive.
wine_path() {
  local abs
  abs=$(realpath -m "$1")
  printf 'Z:%s' "${abs//\//\\}"
}
