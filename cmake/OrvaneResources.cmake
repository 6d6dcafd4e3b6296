# orvane_resources(<target> [MODULE <name>] [SYMBOL <function>] <script>...)
# Compiles resource scripts with orvane-rc into a C++ file whose table registers itself with the
# kernel at start-up, under the module that links it (or under MODULE, e.g. "user32.dll").
# An executable or shared object takes the file as a source. A static library keeps it in an
# object library whose object goes straight into every program linking the library, so the
# linker cannot drop the registration. SYMBOL names a function returning the table.
# The tool target is defined later (tools/ comes last), hence the generator expression.
function(orvane_resources target)
  cmake_parse_arguments(ARG "" "MODULE;SYMBOL" "" ${ARGN})
  get_target_property(_linked ${target} ORVANE_LINKED_OBJECTS)
  if(_linked)
    return()  # its objects, the resource table's among them, come from another build
  endif()
  set(_scripts)
  foreach(_script IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(_full ${_script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _scripts ${_full})
  endforeach()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(_options)
  if(ARG_MODULE)
    list(APPEND _options --module ${ARG_MODULE})
  endif()
  if(ARG_SYMBOL)
    list(APPEND _options --symbol ${ARG_SYMBOL})
  endif()
  add_custom_command(OUTPUT ${_out}
    COMMAND $<TARGET_FILE:orvane-rc> -o ${_out} --depfile ${_out}.d ${_options} ${_scripts}
    DEPENDS orvane-rc ${_scripts}
    DEPFILE ${_out}.d
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    add_library(${target}_resources OBJECT ${_out})
    target_link_libraries(${target}_resources PRIVATE orvane_kernel)
    target_compile_options(${target}_resources PRIVATE -Wall -Wextra)
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
    add_dependencies(${target} ${target}_resources)
  else()
    target_sources(${target} PRIVATE ${_out})
  endif()
endfunction()

# orvane_program_resources(<target> <program>): every resources/<program>/*.orc script.
function(orvane_program_resources target program)
  file(GLOB _scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/${program}/*.orc)
  orvane_resources(${target} ${_scripts} ${ARGN})
endfunction()
