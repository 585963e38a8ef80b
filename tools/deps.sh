# Installs the Debian packages the build, the game, the package or the tests need, when they are
# missing. Sourced by ./run and ./test; `pelmo_deps build run` or `pelmo_deps build test`.

# librsvg2-bin: rsvg-convert makes the icon's PNGs.
PELMO_PKGS_BUILD="cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev
  librsvg2-dev librsvg2-bin libcairo2-dev libpixman-1-dev libharfbuzz-dev libfreetype-dev libsqlite3-dev libcurl4-openssl-dev
  libgumbo-dev liblitehtml-dev libgdk-pixbuf-2.0-dev libpugixml-dev libpng-dev nlohmann-json3-dev"
PELMO_PKGS_RUN="fonts-nanum xdg-utils python3 libgl1-mesa-dri libegl1"
PELMO_PKGS_TEST="googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb x11-utils xdotool openbox sqlite3 python3 imagemagick"
# Building the Debian package and checking it (the package test, run by ./test).
PELMO_PKGS_PACKAGE="dpkg-dev debhelper devscripts fakeroot lintian desktop-file-utils appstream man-db git"

pelmo_deps() {
    local want=() missing=() p
    for group in "$@"; do
        case "$group" in
            build) want+=($PELMO_PKGS_BUILD) ;;
            run) want+=($PELMO_PKGS_RUN) ;;
            test) want+=($PELMO_PKGS_TEST $PELMO_PKGS_RUN $PELMO_PKGS_PACKAGE) ;;
        esac
    done
    for p in "${want[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "These packages are missing and there is no sudo: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
