# common.sh - shared by the scripts: package installation, the build, the font
# Sourced, not run. Works as root or through sudo.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages the viewer needs to build and run.
viewer_packages=(build-essential cmake pkg-config libsdl1.2-dev libsdl-ttf2.0-dev libsdl-gfx1.2-dev
  libx11-dev libxrandr-dev libpng-dev libfreetype-dev fonts-dejavu-core)
# Packages the tests need besides: GoogleTest, the X server, input driving and screenshots, pandas to read
# the selection back, an exFAT image mounted through FUSE for the findings on a file system that takes
# names alike whatever their case.
test_packages=(libgtest-dev xvfb xdotool imagemagick x11-utils python3 python3-pandas exfatprogs exfat-fuse)
# Packages only CI needs besides: clang for the fuzz targets (its runtime package: clang_runtime_package).
ci_packages=(clang)
# The formatter of .clang-format's style: Debian 12's clang-format, version 14 (scripts/format).
format_packages=(clang-format)
# Packages the Debian package needs besides: dpkg-shlibdeps and file for its Depends, lintian and
# desktop-file-validate and appstreamcli to check it, fc-match to find the font as the installed launcher
# does, Python to draw the icon.
package_packages=(dpkg-dev file lintian desktop-file-utils appstream fontconfig python3)
# Packages the Windows build needs: the cross compiler, dpkg-source for the source packages, Wine to run
# the tests and the viewer, unzip to check the zip as a user unpacks it, NSIS to make the installer.
windows_packages=(build-essential cmake pkg-config dpkg-dev g++-mingw-w64-x86-64-posix wine wine64 unzip
  python3 fonts-dejavu-core nsis)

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

# The build folder of one kind: build_dir, build_dir -sanitize, build_dir -fuzz. VINDRASOLEK_BUILD_SUFFIX
# keeps the builds of another system that shares this tree (a chroot) in folders of their own.
build_dir() {
  echo "$repo_root/build${1:-}${VINDRASOLEK_BUILD_SUFFIX:-}"
}

# The libFuzzer and sanitizer runtime package of the installed clang: libclang-rt-N-dev for clang N.
clang_runtime_package() {
  local major
  major=$(clang -dumpversion | cut -d . -f 1)
  echo "libclang-rt-$major-dev"
}

# Runs a command, then prints how long it took under the name given; the command's exit code stays.
timed_step() {
  local name=$1
  shift
  local started=$SECONDS status=0
  echo "=== $name"
  "$@" || status=$?
  echo "=== $name: $((SECONDS - started)) s, exit code $status"
  return "$status"
}

# Configures and builds into the folder given, with any further CMake options.
build_into() {
  local build_dir=$1
  shift
  cmake -S "$repo_root" -B "$build_dir" "$@"
  cmake --build "$build_dir" -j "$(nproc)"
}
