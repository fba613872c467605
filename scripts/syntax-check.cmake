# Writes a Ninja file that checks, with the tree's compiler, flags and warnings but without
# generating code, every file of a configured build tree but those of one target its build
# compiles: so a tree that builds only the program (where GCC's optimiser warns most) still
# has every test, benchmark and tool read by the same compiler, at a fraction of the cost.
#   cmake -DTREE=<build tree> -DBUILT=<target> -P scripts/syntax-check.cmake
#   ninja -f <build tree>/syntax/build.ninja
cmake_minimum_required(VERSION 3.25)
if(NOT TREE OR NOT BUILT)
  message(FATAL_ERROR "usage: cmake -DTREE=<build tree> -DBUILT=<target> -P syntax-check.cmake")
endif()
get_filename_component(tree "${TREE}" ABSOLUTE)
file(READ "${tree}/compile_commands.json" json)
string(JSON count LENGTH "${json}")
# The objects the target's own build compiles: their warnings are heard there.
execute_process(COMMAND ninja -C "${tree}" -t commands "${BUILT}" OUTPUT_VARIABLE commands
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL " -o [^ ]+ -c " built "${commands}")
set(out "${tree}/syntax")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")

# The outputs are only names, never written: every file is read again on each run.
set(ninja "builddir = ${out}\nrule check\n  command = $cmd\n  description = syntax $in\n\n")
set(all "")
set(checked 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON dir GET "${json}" ${i} directory)
  string(JSON cmd GET "${json}" ${i} command)
  string(JSON file GET "${json}" ${i} file)
  if(NOT cmd MATCHES "^(.*) -o ([^ ]+) -c ([^ ]+)$")
    message(FATAL_ERROR "unexpected compile command for ${file}")
  endif()
  set(flags "${CMAKE_MATCH_1}")
  set(object "${CMAKE_MATCH_2}")
  set(source "${CMAKE_MATCH_3}")
  if(" -o ${object} -c " IN_LIST built)
    continue()
  endif()
  string(REPLACE "$" "$$" cmd "cd \"${dir}\" && ${flags} -fsyntax-only ${source}")
  string(REPLACE ":" "$:" name "${file}")
  string(REPLACE " " "$ " name "${name}")
  string(APPEND ninja "build check_${i}: check ${name}\n  cmd = ${cmd}\n")
  string(APPEND all " check_${i}")
  math(EXPR checked "${checked} + 1")
endforeach()
string(APPEND ninja "\nbuild all: phony${all}\ndefault all\n")
file(WRITE "${out}/build.ninja" "${ninja}")
message(STATUS "${checked} files to check without code generation")
