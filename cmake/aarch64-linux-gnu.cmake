# Cross toolchain: 64-bit Arm Linux (Raspberry Pi OS, Debian arm64) with
# Debian's cross compilers and its multiarch arm64 libraries, which live
# beside the build machine's in /usr/lib/aarch64-linux-gnu (there is no
# separate system root).  scripts/install-deps.sh --arm64 installs them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The package strips the hack with this one; the build machine's strip
# does not know arm64 objects.
set(CMAKE_STRIP aarch64-linux-gnu-strip CACHE FILEPATH "")
# pkg-config's arm64 wrapper reads the .pc files of the arm64 libraries.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")
# Headers are shared (/usr/include, its aarch64-linux-gnu folder first, as
# the cross compiler has it); libraries come from the arm64 folder only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Test programs run under the emulator.  Machines here have no binfmt_misc
# entry for arm64, so every arm64 program is started through it explicitly.
# Its library root is / (the multiarch loader /lib/ld-linux-aarch64.so.1
# and the arm64 libraries): /usr/aarch64-linux-gnu would bring the cross
# compiler's own C library beside the multiarch one, and the renderer
# hangs with two of them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)
# GCC fuses multiply-adds (FMA) here by default, which amd64 builds do not.
# It is left on: over 10^5 and 10^6 ticks of saver-sim every angle, counter
# and random draw is the same as on amd64 and no pose value is off by more
# than 2.4e-7 (README, "The arm64 packages").
