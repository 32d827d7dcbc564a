# Run with cmake -DWORK=<empty folder> -P: configures one build folder again and again, switching
# build types, and checks the environment each configure writes into the build configuration header.
cmake_minimum_required(VERSION 3.25)
if(NOT WORK)
  message(FATAL_ERROR "give -DWORK=<folder>")
endif()
set(probe ${CMAKE_CURRENT_LIST_DIR}/environment_probe)

# configure(<folder> <expected environment or FAIL> [cmake arguments...])
function(configure folder expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${probe} -B ${WORK}/${folder} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(expected STREQUAL "FAIL")
    if(result EQUAL 0)
      message(FATAL_ERROR "configure ${ARGN} should have failed")
    endif()
    return()
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed:\n${output}${errors}")
  endif()
  if(errors MATCHES "not used by the project")
    message(FATAL_ERROR "configure ${ARGN} left a named value unread:\n${errors}")
  endif()
  file(STRINGS ${WORK}/${folder}/build_config.h line REGEX "define TALVIO_ENVIRONMENT ")
  if(NOT line MATCHES "\"${expected}\"")
    message(FATAL_ERROR "configure ${ARGN}: expected ${expected}, the header says: ${line}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})

# The build type decides, also on a folder configured before with another build type.
configure(switch development -DCMAKE_BUILD_TYPE=Debug)
configure(switch production -DCMAKE_BUILD_TYPE=Release)
configure(switch production)
configure(switch development -DCMAKE_BUILD_TYPE=Debug)
configure(switch production -DCMAKE_BUILD_TYPE=RelWithDebInfo)

# A named environment holds while the build type stays, and goes with it.
configure(switch production -DCMAKE_BUILD_TYPE=Debug -DTALVIO_ENVIRONMENT=production)
configure(switch production)
configure(switch production -DCMAKE_BUILD_TYPE=Debug)
configure(switch production -DCMAKE_BUILD_TYPE=Release)
configure(switch development -DCMAKE_BUILD_TYPE=Debug)
configure(switch development -DCMAKE_BUILD_TYPE=Release -DTALVIO_ENVIRONMENT=development)
configure(switch development)
configure(switch production -DCMAKE_BUILD_TYPE=MinSizeRel)
configure(named development -DCMAKE_BUILD_TYPE=Release -DTALVIO_ENVIRONMENT:STRING=development)
configure(named FAIL -DTALVIO_ENVIRONMENT=staging)

# A folder configured as Debug before these rules, reconfigured as Release.
configure(earlier development -DCMAKE_BUILD_TYPE=Debug -DTALVIO_PROBE_EARLIER_RULES=ON)
configure(earlier production -DCMAKE_BUILD_TYPE=Release -DTALVIO_PROBE_EARLIER_RULES=OFF)
