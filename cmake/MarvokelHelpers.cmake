# marvokel_library(<name> SOURCES ... [DEPS ...])
# A static library whose headers are included relative to src/main, so that
# includes read "common/json/Json.h", "daemon/core/Router.h".
function(marvokel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src/main")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# marvokel_headers_of(<name> <target>)
# The headers and compile flags of a library the program loads at run time
# (so that it is not loaded at start), without linking it.
function(marvokel_headers_of name target)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(value ${target} ${property})
    if(value)
      set_property(TARGET ${name} PROPERTY ${property} "${value}")
    endif()
  endforeach()
endfunction()

# marvokel_unity(<target>...)
# Compiles the targets' sources in batches when MARVOKEL_UNITY_BUILD is on.
# Sources of one batch share one translation unit: file-local names
# (anonymous namespaces, statics) must not clash across them.
function(marvokel_unity)
  if(MARVOKEL_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MARVOKEL_UNITY_BATCH_SIZE})
  endif()
endfunction()
