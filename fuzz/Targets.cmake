# Fuzz targets that reach inside the platform layer.
target_include_directories(fuzz_midi_file PRIVATE ${PROJECT_SOURCE_DIR}/platform)
