# The environment a build type gets unless one is chosen: only Debug builds are development
# builds, which carry the developer-only features and talk to the local fake backend. Every other
# build type, an empty one included, is production.
function(talvio_default_environment build_type out_var)
  # CMake reads build type names without regard to case.
  string(TOUPPER "${build_type}" upper)
  if(upper STREQUAL "DEBUG")
    set(${out_var} "development" PARENT_SCOPE)
  else()
    set(${out_var} "production" PARENT_SCOPE)
  endif()
endfunction()

# The environment of one configure.
#   given           the value named on this configure (-DTALVIO_ENVIRONMENT=...), or empty
#   kept, kept_for  the value an earlier configure was given, and the build type it was given for
# A value named once holds while the build type stays (a plain re-configure keeps it); with another
# build type the environment follows the build type again unless it is named on that configure, so
# a folder reconfigured from Debug to Release loses the developer features.
function(talvio_choose_environment build_type given kept kept_for out_var)
  if(NOT given STREQUAL "")
    set(chosen "${given}")
  elseif(NOT kept STREQUAL "" AND kept_for STREQUAL build_type)
    set(chosen "${kept}")
  else()
    talvio_default_environment("${build_type}" chosen)
  endif()
  if(NOT chosen STREQUAL "development" AND NOT chosen STREQUAL "production")
    message(FATAL_ERROR "TALVIO_ENVIRONMENT must be development or production, not '${chosen}'")
  endif()
  set(${out_var} "${chosen}" PARENT_SCOPE)
endfunction()

# Sets TALVIO_ENVIRONMENT for this configure (talvio_choose_environment). A value named with
# -DTALVIO_ENVIRONMENT leaves the cache once read, so that the next configure can tell whether it
# is named again; the internal entries remember it with its build type.
macro(talvio_configure_environment)
  set(_talvio_env_given "")
  if(DEFINED CACHE{TALVIO_ENVIRONMENT})
    # A folder configured before these rules holds the environment its first build type gave it:
    # that value was never named, and goes.
    if(NOT DEFINED CACHE{CMAKE_CACHE_MAJOR_VERSION} OR DEFINED CACHE{TALVIO_ENVIRONMENT_GIVEN})
      set(_talvio_env_given "${TALVIO_ENVIRONMENT}")
    endif()
    unset(TALVIO_ENVIRONMENT CACHE)
  endif()
  if(NOT _talvio_env_given STREQUAL "")
    set(TALVIO_ENVIRONMENT_GIVEN "${_talvio_env_given}" CACHE INTERNAL "Environment named on a configure")
    set(TALVIO_ENVIRONMENT_GIVEN_FOR "${CMAKE_BUILD_TYPE}" CACHE INTERNAL "Build type it was named for")
  elseif(NOT DEFINED CACHE{TALVIO_ENVIRONMENT_GIVEN}
      OR NOT "${TALVIO_ENVIRONMENT_GIVEN_FOR}" STREQUAL "${CMAKE_BUILD_TYPE}")
    # Another build type: what was named for the old one is forgotten.
    set(TALVIO_ENVIRONMENT_GIVEN "" CACHE INTERNAL "Environment named on a configure")
    set(TALVIO_ENVIRONMENT_GIVEN_FOR "" CACHE INTERNAL "Build type it was named for")
  endif()
  talvio_choose_environment("${CMAKE_BUILD_TYPE}" "${_talvio_env_given}" "${TALVIO_ENVIRONMENT_GIVEN}"
    "${TALVIO_ENVIRONMENT_GIVEN_FOR}" TALVIO_ENVIRONMENT)
  message(STATUS "Environment: ${TALVIO_ENVIRONMENT} (build type ${CMAKE_BUILD_TYPE})")
endmacro()
