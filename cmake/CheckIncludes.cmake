# Holds every folder to the folders it may include from, so that the layers stay layers: the
# program's libraries only reach down (korvel_jet < korvel_data < korvel_ui < korvel_app), view
# may use dialogs but not the reverse, and a test suite shares code with other suites only
# through tests/support. The build runs it before compiling anything:
#
#   cmake -DKORVEL_SOURCE_DIR=<source folder> -P cmake/CheckIncludes.cmake
#
# It reads the #include "..." lines of every .h and .cpp file; an include that names none of
# the folders below (a generated header, a .moc file) is not its business. It fails with one
# line per include that crosses a boundary it may not cross.
cmake_minimum_required(VERSION 3.22)

if(NOT KORVEL_SOURCE_DIR)
    message(FATAL_ERROR "CheckIncludes.cmake: pass -DKORVEL_SOURCE_DIR=<source folder>")
endif()

# The folders the check knows, most specific first, and what each may include besides itself.
# A test suite is any other folder below tests/; it is checked as "tests".
set(folders tests/support tests data/jet data dialogs view app tools bench fuzz)
set(may_use_data/jet "")
set(may_use_data data/jet)
set(may_use_dialogs data data/jet)
set(may_use_view dialogs data data/jet)
set(may_use_app view dialogs data data/jet)
set(may_use_tools data/jet)
set(may_use_bench app view dialogs data data/jet tools)
set(may_use_fuzz view data data/jet tools tests/support)
set(may_use_tests/support view dialogs data data/jet)
set(may_use_tests app view dialogs data data/jet tools tests/support)

# The folder a source path (relative to the source folder) belongs to; empty when none.
# Sets `<out>_rule` to the folder whose rule applies (a test suite's rule is "tests").
function(folder_of path out)
    foreach(folder IN LISTS folders)
        string(LENGTH "${folder}/" length)
        string(SUBSTRING "${path}" 0 ${length} head)
        if(head STREQUAL "${folder}/")
            set(rule "${folder}")
            if(folder STREQUAL "tests")
                # tests/<suite>/...: the suite is the folder, the rule is the one for tests.
                string(REGEX MATCH "^tests/[^/]+" folder "${path}")
            endif()
            set(${out} "${folder}" PARENT_SCOPE)
            set(${out}_rule "${rule}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
    set(${out}_rule "" PARENT_SCOPE)
endfunction()

set(sources "")
foreach(top IN ITEMS app bench data dialogs fuzz tests tools view)
    file(GLOB_RECURSE found RELATIVE "${KORVEL_SOURCE_DIR}"
         "${KORVEL_SOURCE_DIR}/${top}/*.h" "${KORVEL_SOURCE_DIR}/${top}/*.cpp")
    list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/node_modules/")

set(problems "")
foreach(source IN LISTS sources)
    folder_of("${source}" from)
    if(NOT from)
        continue()
    endif()
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS "${KORVEL_SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        # Written from the source folder, or else relative to the including file's folder.
        folder_of("${included}" to)
        if(NOT to AND EXISTS "${KORVEL_SOURCE_DIR}/${source_dir}/${included}")
            get_filename_component(resolved "${KORVEL_SOURCE_DIR}/${source_dir}/${included}"
                                   ABSOLUTE)
            file(RELATIVE_PATH resolved "${KORVEL_SOURCE_DIR}" "${resolved}")
            folder_of("${resolved}" to)
        endif()
        if(NOT to OR to STREQUAL from)
            continue()
        endif()
        list(FIND may_use_${from_rule} "${to}" allowed)
        if(allowed LESS 0)
            list(FIND may_use_${from_rule} "${to_rule}" allowed)
        endif()
        if(allowed LESS 0)
            set(uses "${may_use_${from_rule}}")
            if(NOT uses)
                set(uses "nothing outside itself")
            endif()
            string(REPLACE ";" ", " uses "${uses}")
            string(APPEND problems "\n  ${source} includes ${included}: ${from} may use ${uses}")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes across the layers (see the README's table of libraries):"
                        "${problems}")
endif()
