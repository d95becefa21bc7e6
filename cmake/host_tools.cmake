# The generators of tools/, which run on the build machine: the page-file embedding and the
# Encoding Standard's index tables. The project adds tools/ on Linux; a cross build builds it
# there, as a project of its own with the build machine's compiler, and imports the results.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(host_tools ${CMAKE_BINARY_DIR}/host-tools)
  set(host_tool_names embed_page_files encoding_index_tables)
  list(TRANSFORM host_tool_names PREPEND ${host_tools}/ OUTPUT_VARIABLE host_tool_paths)
  ExternalProject_Add(ambrook_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools
    BINARY_DIR ${host_tools}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DAMBROOK_WERROR=${AMBROOK_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON  # its own build knows when a generator is out of date
    BUILD_BYPRODUCTS ${host_tool_paths})
  foreach(tool IN LISTS host_tool_names)
    add_executable(${tool} IMPORTED)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${host_tools}/${tool})
    add_dependencies(${tool} ambrook_host_tools)
  endforeach()
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${CMAKE_BINARY_DIR}/tools)
endif()
