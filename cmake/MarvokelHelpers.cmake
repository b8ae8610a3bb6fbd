# marvokel_library(<name> SOURCES ... [DEPS ...])
# A static library whose headers are included relative to src/main, so that
# includes read "common/json/Json.h", "daemon/Router.h".
function(marvokel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src/main")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
