# Every outside library, found once, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# FCL's pkg-config file forces -std=c++11, so take its CMake package.
find_package(fcl REQUIRED)

if(TORVIK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
# Mesa's off-screen GL (llvmpipe): the 3D device's peer in its tests and benchmarks only.
if(TORVIK_TESTS OR TORVIK_BENCH)
  pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
endif()
if(TORVIK_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(PHYSFS REQUIRED IMPORTED_TARGET physfs)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
  pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
endif()
