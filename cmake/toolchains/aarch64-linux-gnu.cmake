# Builds for 64-bit ARM Linux (a Raspberry Pi or another arm64 board) on an amd64 Debian machine:
# Debian's cross compilers (crossbuild-essential-arm64) and the arm64 libraries installed beside
# the machine's own through multiarch (dpkg --add-architecture arm64), under /usr/lib/aarch64-linux-gnu.
# The programs the build runs itself (make_art, the tests) run under qemu-user-static.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkgconf's cross wrapper reads the arm64 libraries' .pc files, never the machine's own.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config of the arm64 libraries")

# The libraries share the machine's root: the multiarch folders keep the two architectures apart,
# and the machine's own programs (cmake, gzip) are the ones to run.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# qemu finds the arm64 loader and libraries where multiarch put them (/lib/ld-linux-aarch64.so.1).
find_program(VELDORIN_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64)
if(VELDORIN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELDORIN_QEMU_AARCH64})
else()
  message(FATAL_ERROR "qemu-aarch64-static (qemu-user-static) is needed: the build runs make_art")
endif()

# dpkg-shlibdeps, run by cpack, reads the programs with the arm64 objdump and looks for their
# libraries in the arm64 folders when the host architecture it is given is arm64.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
