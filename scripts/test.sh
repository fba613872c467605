#!/usr/bin/env bash
# The test command. Installs what is missing (apt-get), checks the formatting and GCC's
# warnings, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# of every label (the fuzz corpus replays among them), then builds the stress tests with
# ThreadSanitizer and runs them.
#
#   ZELVO_SKIP_INSTALL=1  skip the package step
#   ZELVO_JOBS=N          build and test jobs (default: all cores)
#   ZELVO_RELEASE=1       also build an optimised tree without sanitizers (build-release)
#                         and run every test there (left out of CI for time)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_packages "${TEST_PACKAGES[@]}"

jobs="${ZELVO_JOBS:-$(nproc)}"
start=$SECONDS

# Both sanitizer trees are built by clang, which compiles them in about a third of GCC's time
# (GCC, checked before them, is heard too),
# and linked by mold. The engine's Qt-free libraries, whose loops the tests run for long, at
# -O1; windows, tests and tools unoptimised, several times quicker to compile. Line tables
# for readable sanitizer reports; assertions stay on.
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1" -DZELVO_ENGINE_FLAGS=-O1
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DZELVO_WERROR=ON)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
if [[ -f tests/lsan.supp ]]; then
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi

failed=()
# Each step's header says when it began, so a slow run shows where its time went.
stage() { echo "== $* (at $((SECONDS - start)) s)"; }

stage "clang-format"
# Every folder of the tree but the build trees (a new subsystem's folder joins by itself).
folders=()
for d in */; do
  d=${d%/}
  [[ $d == build* ]] && continue
  folders+=("$d")
done
if ! find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror; then
  failed+=("format")
fi

stage "GCC with warnings as errors: the program optimised, every other file read (build-gcc)"
# The sanitizer trees are clang's; GCC, Debian's compiler and the start command's, warns
# where clang does not (and its optimiser more than its front end), so the program is built
# as the start command builds it and every test, benchmark and tool is read without code.
if cmake -S . -B build-gcc -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
       -DZELVO_WERROR=ON >/dev/null &&
   cmake --build build-gcc -j "$jobs" --target zelvo &&
   cmake -DTREE=build-gcc -DBUILT=zelvo -P scripts/syntax-check.cmake &&
   ninja -f build-gcc/syntax/build.ninja -j "$jobs"; then
  :
else
  failed+=("gcc")
fi

stage "AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan)"
cmake -S . -B build-asan "${common[@]}" "-DZELVO_SANITIZE=address;undefined"
cmake --build build-asan -j "$jobs"

stage "every test (build-asan)"
# Each label gives its tests a timeout of its own (cmake/TestTimeouts.cmake); --timeout only
# covers a test added without one. One job more than the cores: the JACK tests, one at a
# time beside the others, mostly wait for the server's clock.
if ! ctest --test-dir build-asan --output-on-failure -j "$((jobs + 1))" --timeout 600; then
  failed+=("asan")
fi

stage "ThreadSanitizer build of the stress tests (build-tsan)"
cmake -S . -B build-tsan "${common[@]}" -DZELVO_SANITIZE=thread -DZELVO_GUI=OFF -DZELVO_BENCH=OFF
if ninja -C build-tsan -t query stress_tests >/dev/null 2>&1; then
  cmake --build build-tsan -j "$jobs" --target stress_tests
  # Older ThreadSanitizer runtimes cannot map their shadow under a fully randomised
  # address space; run without randomisation where the kernel allows it.
  norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
  stage "stress tests (build-tsan)"
  if ! "${norandom[@]}" ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L stress \
       --no-tests=error; then
    failed+=("tsan")
  fi
else
  # A missing target would otherwise pass the race checks without running one.
  echo "== the stress_tests target is missing from build-tsan"
  failed+=("tsan (no stress_tests target)")
fi

if [[ ${ZELVO_RELEASE:-0} == 1 ]]; then
  stage "Release build without sanitizers (build-release)"
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_WERROR=ON
  cmake --build build-release -j "$jobs"
  stage "every test (build-release)"
  if ! ctest --test-dir build-release --output-on-failure -j "$jobs" --timeout 600; then
    failed+=("release")
  fi
fi

elapsed=$((SECONDS - start))
if ((${#failed[@]})); then
  echo "== FAILED: ${failed[*]} (${elapsed} s)"
  exit 1
fi
echo "== all tests passed (${elapsed} s)"
