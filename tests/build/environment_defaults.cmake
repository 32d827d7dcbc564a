# Run with cmake -P: which environment each build type gets by default.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/TalvioEnvironment.cmake)

foreach(case "Debug=development" "Release=production" "RelWithDebInfo=production"
        "MinSizeRel=production" "=production" "debug=development")
  string(REPLACE "=" ";" parts "${case}")
  list(GET parts 0 build_type)
  list(GET parts 1 expected)
  talvio_default_environment("${build_type}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "build type '${build_type}': expected ${expected}, got ${actual}")
  endif()
endforeach()
