# audio_fixtures: WAVE and Ogg Vorbis fixtures made by our own code (Ogg
# through libvorbisenc), for the sound tests and the mixer benchmark.
if(NOT TARGET audio_fixtures)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg)
  add_library(audio_fixtures STATIC ${PROJECT_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
  target_link_libraries(audio_fixtures PUBLIC platform PkgConfig::VORBISENC mv_options)
  target_include_directories(audio_fixtures PUBLIC ${PROJECT_SOURCE_DIR})
endif()
