# Helpers shared by the folders' CMakeLists.

# tormeda_add_test(NAME [SERIAL] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A GoogleTest executable whose cases ctest lists one by one. SERIAL cases measure real time on a
# pseudo-terminal, which a loaded machine would stretch: each holds half of ctest's job slots, so
# at most two of them run at once and never beside a full load of other tests.
function(tormeda_add_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TORMEDA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(slots 1)
  if(T_SERIAL)
    set(slots ${TORMEDA_REALTIME_TEST_SLOTS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
                       PROCESSORS ${slots})
endfunction()

# tormeda_embed_files(OUT_CPP SYMBOL file...)
# Writes a C++ source holding the files' bytes as {name, data, size} entries, so texts that
# translators edit as plain files are compiled into the binary.
function(tormeda_embed_files out_cpp symbol)
  set(files ${ARGN})
  string(REPLACE ";" "|" joined "${files}")
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DSYMBOL=${symbol} -DFILES=${joined}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
endfunction()
