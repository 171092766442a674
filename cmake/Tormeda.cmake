# Helpers shared by the folders' CMakeLists.

# tormeda_add_test(NAME [SERIAL] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A GoogleTest executable whose cases ctest lists one by one. SERIAL cases measure real time on a
# pseudo-terminal, each with its own simulated sensor and folders: they mostly wait, so each holds
# one job slot, but a loaded machine would stretch them, so each also takes one "realtime" unit of
# the resource file (TORMEDA_REALTIME_TESTS of them run at once). Their cost puts them first, so
# that the other tests fill the slots beside them; last, they would run a few at a time at the end.
# `ctest -L realtime` runs them alone.
function(tormeda_add_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TORMEDA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(realtime)
  if(T_SERIAL)
    set(realtime RESOURCE_GROUPS realtime:1 COST 100000 LABELS realtime)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
                       ${realtime})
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
