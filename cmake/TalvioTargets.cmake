# Common settings of every project target: the repository root as include root, the generated
# build configuration, moc through the project's wrapper, and the shared precompiled Qt header.
function(talvio_setup_target target)
  # A re-configure (files added or removed) must re-run moc over the new header list; with Ninja the
  # autogen step does not notice that on its own. Moc itself stays incremental.
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${TALVIO_MOC_WRAPPER})
  if(TALVIO_PCH)
    target_precompile_headers(${target} REUSE_FROM talvio_pch)
    # A program's sources include their own moc output, which leaves its generated moc unit empty:
    # loading the precompiled header alone made each of those cost seconds.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  else()
    # The same headers, parsed per file, so both builds compile the same code.
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/pch/pch.h)
  endif()
endfunction()

# Compiles a target's sources in batches when TALVIO_UNITY is on.
#   talvio_unity_build(target [BATCH_SIZE n])   TALVIO_UNITY_BATCH_SIZE sources a batch unless told
function(talvio_unity_build target)
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "" ${ARGN})
  if(NOT ARG_BATCH_SIZE)
    set(ARG_BATCH_SIZE ${TALVIO_UNITY_BATCH_SIZE})
  endif()
  if(TALVIO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_SIZE})
    # GCC takes a source included into a batch for a header, and a type of its anonymous namespace
    # inside a lambda or a test class for a header's mistake.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Test code is built with line tables only: backtraces and breakpoints by line still work, and the
# full debug information of the test sources costs about a quarter of their compile time.
function(talvio_line_tables_only target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
endfunction()

# One test program for an area of the app: every tst_*.cpp among the sources holds a test class that
# registers itself (tests/support/test_registration.h). Each class is a CTest test of its own, named
# after its file and run in a process of its own, as the classes rely on process-wide singletons.
function(talvio_add_test_program program)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${program} ${ARG_SOURCES})
  talvio_setup_target(${program})
  talvio_unity_build(${program} BATCH_SIZE ${TALVIO_UNITY_TEST_BATCH_SIZE})
  talvio_line_tables_only(${program})
  target_link_libraries(${program} PRIVATE App talvio_test_support talvio_test_main talvio_network_guard Qt6::Test
    ${ARG_LIBS})
  foreach(source ${ARG_SOURCES})
    get_filename_component(test ${source} NAME_WE)
    if(NOT test MATCHES "^tst_")
      continue()
    endif()
    # Qt's own mains would each define main() in the one program.
    file(STRINGS ${source} qt_main REGEX "^QTEST_(GUILESS_|APPLESS_)?MAIN")
    if(qt_main)
      message(FATAL_ERROR "${source}: end with TALVIO_TEST_MAIN and its kin from "
        "tests/support/test_registration.h in place of ${qt_main}")
    endif()
    add_test(NAME ${test} COMMAND ${program} ${test} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
      TIMEOUT 120)
  endforeach()
endfunction()

# For a program that links the web engine: the App library first among the shared libraries it
# loads. QtWebEngineCore exports standard-library template instantiations built without RTTI (the
# control block vtable of std::shared_ptr<bool>, for one); loaded before the App, its copies stand
# in for the App's own, identical in code but with no type information, and UBSan's vptr check
# then rejects every such object the App makes.
function(talvio_app_before_web_engine target)
  target_link_options(${target} BEFORE PRIVATE $<TARGET_FILE:App>)
endfunction()
