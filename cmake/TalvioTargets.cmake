# Common settings of every project target: the repository root as include root, the generated
# build configuration, and the shared precompiled Qt header.
function(talvio_setup_target target)
  # A re-configure (files added or removed) must re-run moc over the new header list; with Ninja the
  # autogen step does not notice that on its own. Moc itself stays incremental.
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(TALVIO_PCH)
    target_precompile_headers(${target} REUSE_FROM talvio_pch)
  else()
    # The same headers, parsed per file, so both builds compile the same code.
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/pch/pch.h)
  endif()
endfunction()

# One QtTest executable registered with CTest, run offscreen.
function(talvio_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  talvio_setup_target(${name})
  target_link_libraries(${name} PRIVATE App talvio_test_support Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 120)
endfunction()
