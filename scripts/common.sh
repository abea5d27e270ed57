# common.sh - shared by the scripts: package installation, the build, the font
# Sourced, not run. Works as root or through sudo.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages the viewer needs to build and run.
viewer_packages=(build-essential cmake pkg-config libsdl1.2-dev libsdl-ttf2.0-dev libsdl-gfx1.2-dev
  fonts-dejavu-core)
# Packages the tests need besides: GoogleTest, the X server, input driving and screenshots.
test_packages=(libgtest-dev xvfb xdotool imagemagick x11-utils python3)
# Packages only CI needs besides: clang with its libFuzzer and sanitizer runtimes, for the fuzz targets.
ci_packages=(clang libclang-rt-14-dev)
# Packages the Debian package needs besides: dpkg-shlibdeps and file for its Depends, lintian and
# desktop-file-validate to check it, fc-match to find the font as the installed launcher does.
package_packages=(dpkg-dev file lintian desktop-file-utils fontconfig)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages given that are not installed yet (apt-get update first).
install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The DejaVu Sans file of Debian's fonts-dejavu-core, which the viewer uses as tahoma.ttf.
dejavu_sans() {
  dpkg -L fonts-dejavu-core | grep '/DejaVuSans\.ttf$' | head -n 1
}

# Configures and builds into the folder given, with any further CMake options.
build_into() {
  local build_dir=$1
  shift
  cmake -S "$repo_root" -B "$build_dir" "$@"
  cmake --build "$build_dir" -j "$(nproc)"
}
