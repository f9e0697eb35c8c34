# Cross-builds for 64-bit Windows like toolchain-mingw64.cmake, but with the C++ run-time,
# libgcc and winpthreads as DLLs. Qt's own DLLs are built that way, and a program that links
# Qt must share one C++ run-time with them, so the windowed build and Qt itself use this file.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
