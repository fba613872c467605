# Debian 12 packages of the project, and the one way to install what is missing.
# Sourced by run.sh and test.sh. ZELVO_SKIP_INSTALL=1 skips the step entirely.

# Building and starting the program.
RUN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libboost-dev
  qt6-base-dev qt6-qpa-plugins
  librtmidi-dev librtaudio-dev libjack-jackd2-dev
  fonts-comic-neue
)

# Everything the tests, benchmarks, fuzzers and checks need besides.
TEST_PACKAGES=(
  "${RUN_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  jackd2 xvfb xauth openbox x11-utils
  fluidsynth fluid-soundfont-gm libsndfile1-dev
  clang libclang-rt-14-dev clang-format clang-tidy mold
)

install_packages() {
  if [[ "${ZELVO_SKIP_INSTALL:-0}" == 1 ]]; then
    echo "== ZELVO_SKIP_INSTALL=1: not installing packages"
    return 0
  fi
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]} == 0)); then
    echo "== all $# packages are installed"
    return 0
  fi
  local sudo=()
  if [[ $EUID -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}" >&2
      echo "Run this as root, or install them with apt-get first." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "== installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
