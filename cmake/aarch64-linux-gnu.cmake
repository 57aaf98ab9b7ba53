# Cross-building for 64-bit ARM with Debian's aarch64-linux-gnu compiler and the :arm64
# libraries of a multiarch system. Tests and cross-built programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The emulator finds the loader and libraries of the :arm64 packages where they live, as on
# an arm64 machine. Not with -L /usr/aarch64-linux-gnu: the cross compiler's own copy of the C
# library there hangs in fork under qemu-user 7.2, and the :arm64 Qt is built against the
# multiarch one anyway.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# Qt's host tools (moc, uic, rcc) come from the build machine's own Qt, in its multiarch folder.
if(NOT DEFINED QT_HOST_PATH)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                  OUTPUT_VARIABLE _determinanti_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  set(QT_HOST_PATH /usr CACHE PATH "Where the build machine's Qt host tools are")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${_determinanti_build_multiarch}/cmake
      CACHE PATH "The build machine's Qt CMake packages")
endif()
