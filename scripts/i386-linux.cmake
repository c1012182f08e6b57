# Toolchain for the 32-bit x86 Linux build on a 64-bit Debian host (scripts/check-32bit):
# the host's gcc with -m32 and the i386 libraries of Debian's multiarch layout. Floating point
# goes through SSE2, not the x87 unit, so results equal those of the 64-bit build.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(VARLO_32BIT_FLAGS "-m32 -msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${VARLO_32BIT_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VARLO_32BIT_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# Never link a 64-bit library by mistake; Boost is used for its headers only.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(Boost_NO_BOOST_CMAKE ON)
# pkg-config (poppler for the command line) must describe the i386 libraries, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
