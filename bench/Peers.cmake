# Peers the benchmarks measure against, one line per benchmark.
target_link_libraries(bench_drawing PRIVATE PkgConfig::SDL2)
target_link_libraries(bench_archive PRIVATE PkgConfig::PHYSFS)
target_link_libraries(bench_surfaces PRIVATE PkgConfig::SDL2)
target_link_libraries(bench_mixer PRIVATE PkgConfig::OPENAL)
target_link_libraries(bench_text PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_TTF PkgConfig::FONTCONFIG)
target_link_libraries(bench_imagefiles PRIVATE PkgConfig::SDL2)
target_link_libraries(bench_music PRIVATE PkgConfig::FLUIDSYNTH)
target_link_libraries(bench_video PRIVATE PkgConfig::FFMPEG)
