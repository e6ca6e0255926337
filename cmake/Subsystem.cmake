# tv_link_edition(target scope edition): the compile definitions that select
# an edition. Top: 15 workers and parallel image loops; middle and base: one
# worker and serial loops.
function(tv_link_edition target scope edition)
  if(edition STREQUAL "top")
    target_compile_definitions(${target} ${scope} TV_EDITION=2)
  elseif(edition STREQUAL "middle")
    target_compile_definitions(${target} ${scope} TV_EDITION=1)
  elseif(edition STREQUAL "base")
    target_compile_definitions(${target} ${scope} TV_EDITION=0)
  else()
    message(FATAL_ERROR "TERVISOL_EDITION must be top, middle or base, not '${edition}'")
  endif()
endfunction()

# tv_subsystem(name dir...): a static library of every .cpp in the subsystem
# folder. Each folder has one public header named after the subsystem.
function(tv_subsystem target)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  tv_link_edition(${target} PRIVATE ${TERVISOL_EDITION})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
