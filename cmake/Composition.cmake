# How a subsystem joins the program. Its engine library registers its module types and its
# Qt library its panels, each through one function, and says so here once; compose/ then
# generates the lists the program, the desktop test rig and the room fuzz target call.
#   zelvo_registers_module_types(<library> <function> <header>)
#   zelvo_registers_panels(<library> <function> <header>)
# Whoever links an engine library that registers types sees ZELVO_WITH_<LIBRARY>.

function(zelvo_registers_module_types library function header)
  set_property(GLOBAL APPEND PROPERTY ZELVO_MODULE_TYPE_LISTS "${library}|${function}|${header}")
  string(TOUPPER "${library}" _name)
  target_compile_definitions(${library} INTERFACE ZELVO_WITH_${_name})
endfunction()

function(zelvo_registers_panels library function header)
  set_property(GLOBAL APPEND PROPERTY ZELVO_PANEL_LISTS "${library}|${function}|${header}")
endfunction()

# The includes, calls and libraries of one generated list: `property` holds its entries.
function(zelvo_composition_list property out_includes out_calls out_libraries)
  get_property(_entries GLOBAL PROPERTY ${property})
  set(_includes "")
  set(_calls "")
  set(_libraries "")
  foreach(_entry IN LISTS _entries)
    string(REPLACE "|" ";" _parts "${_entry}")
    list(GET _parts 0 _library)
    list(GET _parts 1 _function)
    list(GET _parts 2 _header)
    string(APPEND _includes "#include \"${_header}\"\n")
    string(APPEND _calls "    ${_function}(registry);\n")
    list(APPEND _libraries ${_library})
  endforeach()
  set(${out_includes} "${_includes}" PARENT_SCOPE)
  set(${out_calls} "${_calls}" PARENT_SCOPE)
  set(${out_libraries} "${_libraries}" PARENT_SCOPE)
endfunction()
