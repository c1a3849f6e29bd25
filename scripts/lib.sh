# Shared by the scripts: the Debian packages they need and the two builds.
# Source it; it sets ROOT to the checkout.
#   build/           Release build with Debian's hardening flags: the programs
#                    users run (scripts/demo, scripts/package), the end-to-end
#                    tests against them and the release tests (install,
#                    manual pages, package, screenshots).
#   build-sanitize/  Debug build with AddressSanitizer and UBSan: every test.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build"
SANITIZE_BUILD_DIR="$ROOT/build-sanitize"
# To build the programs and their tests (libinih-dev: the parser of the
# configuration file).
BUILD_PACKAGES=(build-essential cmake pkg-config libncurses-dev libgtest-dev libvterm-dev libinih-dev)
# What the tests run besides the programs: rigctl (cross-check), tmux,
# mandoc (manual pages), dpkg-dev and lintian (package), devscripts
# (hardening-check), libxml2-utils (xmllint for the screenshots), ser2net
# (remote operation), python3-hamlib (Hamlib's own VFO-targeted calls as WSJT-X
# makes them, against the server).
# chromium: a real browser whose page posts commands to the server's port.
TEST_PACKAGES=(libhamlib-utils tmux mandoc dpkg-dev lintian devscripts libxml2-utils ser2net python3-hamlib chromium)

# Installs the missing ones of the named packages when root; otherwise names
# the command and fails.
ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "Not a Debian-based system: make sure these are installed: $*" >&2
    return 0
  fi
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

cpu_count() {
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2
}

# Configures build/ (Release, hardened). Everything that uses build/ configures
# it the same way, so that no script undoes another's settings.
# It also holds the fault-soak tools, so that scripts/test soaks the programs
# users run without building them a second time.
configure_release() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DENABLE_HARDENING=ON \
    -DBUILD_TESTING=ON "-DTEST_SUITES=e2e;release" -DBUILD_BENCH=ON
}

# Builds the named targets of build/ (all when none is named).
build_release() {
  configure_release
  local targets=()
  (($#)) && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j"$(cpu_count)" "${targets[@]}"
}

# Configures and builds build-sanitize/ with every test suite.
build_sanitize() {
  cmake -S "$ROOT" -B "$SANITIZE_BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON \
    -DBUILD_TESTING=ON -DTEST_SUITES=all
  cmake --build "$SANITIZE_BUILD_DIR" -j"$(cpu_count)"
}
