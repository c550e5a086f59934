# kw_library(name DIR <folder> [LIBS ...])
# A static library of every .cpp/.h under <folder>, so adding a file needs no CMake edit.
function(kw_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  # The exclusions match paths inside the source tree ("/keyward/site/x.cpp"), so a checkout
  # whose own folder has such a name keeps its files.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
       ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  list(TRANSFORM srcs PREPEND "/")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  list(TRANSFORM srcs PREPEND ${CMAKE_SOURCE_DIR})
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(kw_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# What every new site file is made with, held here alone: the program, the template tool, the
# tests and the benchmarks take these from kw_site_defaults.
set(KEYWARD_DEFAULT_DATABASE_PASSWORD 2049513092417)
set(KEYWARD_FACTORY_MASTER_CODE 583914)
add_library(kw_site_defaults INTERFACE)
target_compile_definitions(kw_site_defaults INTERFACE
  KW_DEFAULT_DATABASE_PASSWORD="${KEYWARD_DEFAULT_DATABASE_PASSWORD}"
  KW_FACTORY_MASTER_CODE="${KEYWARD_FACTORY_MASTER_CODE}")

# All of Keyward's libraries, for tests, tools and benchmarks that drive the real program.
set(KW_ALL_LIBS keyward_core kw_controls kw_protocol kw_site kw_xml kw_messaging kw_component kw_winmsg kw_registry
    kw_file_watch kw_dao kw_site_defaults Qt6::Widgets Qt6::Network Qt6::Xml)
