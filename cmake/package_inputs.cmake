# What a package that compiles the core itself (the R package) needs, taken
# from the build's own targets: the sources of every room a target links,
# and the flags those sources are compiled and linked with. Nothing is read
# from the CMakeLists files: the lists are the targets' properties.
#
#   arbolab_package_inputs(TARGET DIR)
# writes, at generate time, into DIR:
#   sources.txt   one source file a line, absolute (the version text too)
#   Makevars.in   CXX_STD, PKG_CXXFLAGS, PKG_CPPFLAGS and PKG_LIBS, for R;
#                 the core's headers are taken from core/ beside it
#   version.txt   the project's version

# The room libraries TARGET reaches through its links (itself included),
# and what else it links: imported libraries, plain library names, paths.
function(arbolab_linked_parts target rooms_out externals_out)
  get_property(all_rooms GLOBAL PROPERTY ARBOLAB_ROOMS)
  set(rooms)
  set(externals)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo item)
    # A private link of a static library reaches its users as $<LINK_ONLY:x>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR item STREQUAL "")
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      if(item IN_LIST all_rooms)
        list(APPEND rooms ${item})
      elseif(imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND externals "$<TARGET_LINKER_FILE:${item}>")
      endif()
      set(links)
      if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${item} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(usage ${item} INTERFACE_LINK_LIBRARIES)
      if(usage)
        list(APPEND links ${usage})
      endif()
      list(APPEND todo ${links})
    elseif(item MATCHES "::")
      message(FATAL_ERROR "${item}, which ${target} links, is not a target here: find its package in this folder too")
    elseif(item MATCHES "^-|/")
      list(APPEND externals ${item})   # a flag or a library's path
    elseif(NOT item MATCHES "^\\$<")
      list(APPEND externals -l${item})
    endif()
  endwhile()
  set(${rooms_out} ${rooms} PARENT_SCOPE)
  set(${externals_out} ${externals} PARENT_SCOPE)
endfunction()

function(arbolab_package_inputs target dir)
  arbolab_linked_parts(${target} rooms externals)
  set(sources)
  foreach(room IN LISTS rooms)
    get_target_property(room_sources ${room} SOURCES)
    get_target_property(room_dir ${room} SOURCE_DIR)
    foreach(source IN LISTS room_sources)
      if(source MATCHES "\\.(cpp|c)$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${room_dir} NORMALIZE)
        list(APPEND sources ${source})
      endif()
    endforeach()
  endforeach()
  list(JOIN sources "\n" sources_text)
  file(GENERATE OUTPUT ${dir}/sources.txt CONTENT "${sources_text}\n")

  # The include folders the sources are compiled with: the core's own (src/,
  # vendored as core/) and the compiler's own left out.
  set(leave_out ${PROJECT_SOURCE_DIR}/src ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(TRANSFORM leave_out REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1")
  list(JOIN leave_out "|" leave_out)
  set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^(${leave_out})/?$>")
  set(definitions "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>")
  # The options that change the code (no fused multiply-add, no fast-math);
  # the warnings are the build's own business.
  set(options "$<FILTER:$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>,EXCLUDE,^-W>")
  set(link_options "$<TARGET_PROPERTY:${target},INTERFACE_LINK_OPTIONS>")
  file(GENERATE OUTPUT ${dir}/Makevars.in CONTENT
"CXX_STD = CXX$<TARGET_PROPERTY:${target},CXX_STANDARD>
PKG_CXXFLAGS = $<JOIN:${options}, >
PKG_CPPFLAGS = -Icore$<$<BOOL:${includes}>: -I$<JOIN:${includes}, -I>>$<$<BOOL:${definitions}>: -D$<JOIN:${definitions}, -D>>
PKG_LIBS = $<JOIN:${externals}, > $<JOIN:${link_options}, >
")
  file(GENERATE OUTPUT ${dir}/version.txt CONTENT "${PROJECT_VERSION}\n")
endfunction()
