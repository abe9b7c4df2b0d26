# Holds every folder to the folders it may include from, so that the layers stay layers: the
# program's libraries only reach down (korvel_jet < korvel_data < korvel_ui < korvel_app), view
# may use dialogs but not the reverse, and a test suite shares code with other suites only
# through tests/support. The build runs it before compiling anything:
#
#   cmake -DKORVEL_SOURCE_DIR=<source folder> -P cmake/CheckIncludes.cmake
#
# It reads the #include "..." lines of every .h and .cpp file; an include that names none of
# the folders below (a generated header, a .moc file) is not its business. It fails with one
# line per include that crosses a boundary it may not cross, and with one line per include
# between two folders of the program (app/, data/, dialogs/, view/ and every folder below them)
# that include each other, directly or through others: such folders are no longer layers.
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

# The folders of the program's own code, whose includes may form no cycle.
set(program_tops app data dialogs view)

# The program folder that holds a source path (its directory), empty for any other path.
function(program_folder_of path out)
    get_filename_component(dir "${path}" DIRECTORY)
    string(REGEX MATCH "^[^/]+" top "${dir}")
    if(top IN_LIST program_tops)
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(problems "")
set(folder_edges "") # "from>to" between two program folders, each once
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
        set(resolved "${included}")
        if(NOT to AND EXISTS "${KORVEL_SOURCE_DIR}/${source_dir}/${included}")
            get_filename_component(resolved "${KORVEL_SOURCE_DIR}/${source_dir}/${included}"
                                   ABSOLUTE)
            file(RELATIVE_PATH resolved "${KORVEL_SOURCE_DIR}" "${resolved}")
            folder_of("${resolved}" to)
        endif()
        program_folder_of("${source}" edge_from)
        program_folder_of("${resolved}" edge_to)
        if(edge_from AND edge_to AND NOT edge_from STREQUAL edge_to)
            list(APPEND folder_edges "${edge_from}>${edge_to}")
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

# Folders in an include cycle: take away, again and again, every folder that includes none of the
# folders left or that none of them includes; what stays is in a cycle or between two.
list(REMOVE_DUPLICATES folder_edges)
set(cycle_folders "")
foreach(edge IN LISTS folder_edges)
    string(REPLACE ">" ";" ends "${edge}")
    list(APPEND cycle_folders ${ends})
endforeach()
list(REMOVE_DUPLICATES cycle_folders)
set(peeled TRUE)
while(peeled)
    set(peeled FALSE)
    foreach(folder IN LISTS cycle_folders)
        set(includes FALSE)
        set(included FALSE)
        foreach(edge IN LISTS folder_edges)
            string(REPLACE ">" ";" ends "${edge}")
            list(GET ends 0 edge_from)
            list(GET ends 1 edge_to)
            if(NOT edge_from IN_LIST cycle_folders OR NOT edge_to IN_LIST cycle_folders)
                continue()
            endif()
            if(edge_from STREQUAL folder)
                set(includes TRUE)
            endif()
            if(edge_to STREQUAL folder)
                set(included TRUE)
            endif()
        endforeach()
        if(NOT includes OR NOT included)
            list(REMOVE_ITEM cycle_folders "${folder}")
            set(peeled TRUE)
        endif()
    endforeach()
endwhile()
foreach(edge IN LISTS folder_edges)
    string(REPLACE ">" ";" ends "${edge}")
    list(GET ends 0 edge_from)
    list(GET ends 1 edge_to)
    if(edge_from IN_LIST cycle_folders AND edge_to IN_LIST cycle_folders)
        string(APPEND problems "\n  ${edge_from}/ includes ${edge_to}/, which includes it back "
                               "(directly or through other folders)")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes across the layers (see the README's table of libraries):"
                        "${problems}")
endif()
