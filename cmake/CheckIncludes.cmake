# The include check: refuses every include that runs against the layers (cmake/Layers.cmake).
#
#   cmake -DSOURCE_DIR=<tree> [-DLAYERS=<file>] [-DPROGRAMS=<file>] -P cmake/CheckIncludes.cmake
#
# - The code of a layer folder (its headers and sources, except a program's main.cpp) includes
#   only its own folder and earlier layers, never a later layer nor test or tool code.
# - A program or a library outside the layers (a test program, a benchmark, the guide builder,
#   the test support, the process entry) includes only what it links: layers up to the latest it
#   links, and the folders of the other libraries it links. PROGRAMS names them, one
#   zarbuto_program(<name> LINKS <libraries...> SOURCES <files...>) a line (the build writes it,
#   with every library a program reaches); the headers they include outside a library (test
#   fixtures, benchmark helpers) are followed and held to the same rule.
# An include is the project's when it names a file of the tree: beside the including file, or
# under src/, resources/, tools/, tests/ or bench/. Both quoted and angled includes count.
# Prints every wrong-way include and fails when there is one; takes a few seconds and builds
# nothing.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckIncludes: SOURCE_DIR names the tree to check")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)
string(REGEX REPLACE "/$" "" SOURCE_DIR "${SOURCE_DIR}")
if(NOT LAYERS)
  set(LAYERS ${SOURCE_DIR}/cmake/Layers.cmake)
endif()
set(include_roots src resources tools tests bench)

# --- The order ----------------------------------------------------------------------------------
set(layer_libraries)
set(layer_folders)
function(zarbuto_layer library folder)
  set(layer_libraries ${layer_libraries} ${library} PARENT_SCOPE)
  set(layer_folders ${layer_folders} ${folder} PARENT_SCOPE)
endfunction()
include(${LAYERS})
if(NOT layer_folders)
  message(FATAL_ERROR "CheckIncludes: ${LAYERS} names no layer")
endif()

# --- Reading includes ---------------------------------------------------------------------------

# The folder of a file of the tree, relative to the tree ("src/ui").
function(folder_of file out)
  cmake_path(GET file PARENT_PATH dir)
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${dir})
  set(${out} ${relative} PARENT_SCOPE)
endfunction()

# The files of the tree that `file` includes, as "<written name>|<absolute path>" entries.
# Cached per file: the programs' walks read the same headers many times.
function(project_includes file out)
  string(MAKE_C_IDENTIFIER "${file}" key)
  get_property(known GLOBAL PROPERTY includes_${key} SET)
  if(known)
    get_property(entries GLOBAL PROPERTY includes_${key})
    set(${out} ${entries} PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  cmake_path(GET file PARENT_PATH dir)
  set(entries)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(found)
    foreach(candidate ${dir}/${name} ${include_roots})
      if(NOT candidate STREQUAL "${dir}/${name}")
        set(candidate ${SOURCE_DIR}/${candidate}/${name})
      endif()
      if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
        cmake_path(NORMAL_PATH candidate)
        set(found ${candidate})
        break()
      endif()
    endforeach()
    if(found)
      list(APPEND entries "${name}|${found}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY includes_${key} ${entries})
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# The place of a folder in the order (-1 for a folder outside the layers).
function(layer_index folder out)
  list(FIND layer_folders ${folder} index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# One include of `file` (an entry of project_includes): sets `shown` (the including file, from
# the tree), `name` (as written), `target` (the file included), `target_folder` and
# `target_index` (its place in the order).
macro(read_include file entry)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  folder_of(${target} target_folder)
  layer_index(${target_folder} target_index)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
endmacro()

set(problems)
macro(refuse text)
  list(APPEND problems "${text}")
endmacro()

# --- The layers ---------------------------------------------------------------------------------
list(LENGTH layer_folders layer_count)
math(EXPR last "${layer_count} - 1")
foreach(index RANGE ${last})
  list(GET layer_folders ${index} folder)
  file(GLOB files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")  # a program's entry: checked with its program
  foreach(file IN LISTS files)
    project_includes(${file} entries)
    foreach(entry IN LISTS entries)
      read_include(${file} "${entry}")
      if(target_index EQUAL -1)
        refuse("${shown} includes \"${name}\", which is ${target_folder}/, not a layer's code")
      elseif(target_index GREATER index)
        refuse("${shown} includes \"${name}\": ${target_folder} comes after ${folder} in the layers")
      endif()
    endforeach()
  endforeach()
endforeach()

# --- Programs and the libraries outside the layers ----------------------------------------------
set(programs)
function(zarbuto_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;SOURCES")
  set(programs ${programs} ${name} PARENT_SCOPE)
  set_property(GLOBAL PROPERTY program_links_${name} ${arg_LINKS})
  set(sources)
  set(folders)
  foreach(source IN LISTS arg_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${SOURCE_DIR} NORMALIZE)
    list(APPEND sources ${source})
    folder_of(${source} folder)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY program_sources_${name} ${sources})
  set_property(GLOBAL PROPERTY program_folders_${name} ${folders})
endfunction()
if(PROGRAMS)
  include(${PROGRAMS})
endif()

# The folders of the libraries outside the layers: code there is reached by linking its library.
set(library_folders)
foreach(program IN LISTS programs)
  get_property(folders GLOBAL PROPERTY program_folders_${program})
  if(program MATCHES "^zarbuto_")
    list(APPEND library_folders ${folders})
  endif()
endforeach()

foreach(program IN LISTS programs)
  get_property(links GLOBAL PROPERTY program_links_${program})
  get_property(own GLOBAL PROPERTY program_folders_${program})
  # The latest layer linked, and the folders of the libraries outside the layers linked.
  set(latest -1)
  set(allowed ${own})
  foreach(library IN LISTS links)
    list(FIND layer_libraries ${library} index)
    if(index GREATER latest)
      set(latest ${index})
    endif()
    if(index EQUAL -1)
      get_property(folders GLOBAL PROPERTY program_folders_${library})
      list(APPEND allowed ${folders})
    endif()
  endforeach()
  get_property(pending GLOBAL PROPERTY program_sources_${program})
  set(seen ${pending})
  while(pending)
    list(POP_FRONT pending file)
    project_includes(${file} entries)
    foreach(entry IN LISTS entries)
      read_include(${file} "${entry}")
      if(target_index GREATER latest)
        refuse("${shown} includes \"${name}\", but ${program} links nothing of ${target_folder}")
      elseif(target_index EQUAL -1)
        list(FIND library_folders ${target_folder} library)
        list(FIND allowed ${target_folder} linked)
        if(NOT library EQUAL -1 AND linked EQUAL -1)
          refuse("${shown} includes \"${name}\", but ${program} does not link ${target_folder}")
        endif()
        # Code outside the layers (a fixture, a helper) is held to the includer's links.
        list(FIND seen ${target} known)
        if(known EQUAL -1)
          list(APPEND seen ${target})
          list(APPEND pending ${target})
        endif()
      endif()
    endforeach()
  endwhile()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "check-layers: ${count} wrong-way include(s):\n  ${text}")
endif()
list(LENGTH programs program_count)
message(STATUS "check-layers: ${layer_count} layers and ${program_count} programs include only "
  "what their place allows")
