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
