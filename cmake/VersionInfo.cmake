# The program's version values, kept in this one place. korvel_embed_version_info(target) gives an
# executable these values: on Windows as a VERSIONINFO resource, elsewhere as a string table in
# the ELF section ".korvel_verinfo" (read back by data/identity/VersionResource_unix.cpp; form in
# data/identity/VersionTable.h). korvel_version_values_header(dir) writes the defaults the code
# needs.

set(KORVEL_MAKER_WEB_ADDRESS "https://www.tervane.com")
set(KORVEL_PRODUCT_NAME "Korvel Viewer")
set(KORVEL_COMPANY_NAME "Tervane Software")
set(KORVEL_FILE_VERSION "1.0.1.3")
set(KORVEL_PRODUCT_VERSION "1.0.0.0")
# US English, code page 1252.
set(KORVEL_VERSION_TABLE "040904E4")
set(KORVEL_VERSION_VALUES
    "CompanyName=${KORVEL_COMPANY_NAME}"
    "FileDescription=Korvel Viewer"
    "FileVersion=${KORVEL_FILE_VERSION}"
    "InternalName=KRV"
    "LegalCopyright=Copyright (C) 2020 ${KORVEL_COMPANY_NAME}"
    "LegalTrademarks=Korvel Viewer and Kalibrix are trademarks of ${KORVEL_COMPANY_NAME}"
    "OriginalFilename=KorvelViewer.exe"
    "ProductName=${KORVEL_PRODUCT_NAME}"
    "ProductVersion=${KORVEL_PRODUCT_VERSION}"
    "Comments=${KORVEL_MAKER_WEB_ADDRESS}"
)

# Escapes a text for a C string literal.
function(_korvel_c_literal out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(korvel_version_values_header dir)
    _korvel_c_literal(web "${KORVEL_MAKER_WEB_ADDRESS}")
    _korvel_c_literal(product "${KORVEL_PRODUCT_NAME}")
    file(GENERATE OUTPUT "${dir}/KorvelVersionValues.h" CONTENT
"// Generated from cmake/VersionInfo.cmake.
#pragma once
#define KORVEL_MAKER_WEB_ADDRESS ${web}
#define KORVEL_PRODUCT_NAME ${product}
")
endfunction()

function(_korvel_elf_version_source out_file)
    # Each text is its own literal, so a value starting with a digit never joins the "\0" before it.
    _korvel_c_literal(table "${KORVEL_VERSION_TABLE}")
    set(body "    ${table} \"\\0\"\n")
    foreach(entry IN LISTS KORVEL_VERSION_VALUES)
        string(FIND "${entry}" "=" eq)
        string(SUBSTRING "${entry}" 0 ${eq} name)
        math(EXPR value_start "${eq} + 1")
        string(SUBSTRING "${entry}" ${value_start} -1 value)
        _korvel_c_literal(name_lit "${name}")
        _korvel_c_literal(value_lit "${value}")
        string(APPEND body "    ${name_lit} \"\\0\" ${value_lit} \"\\0\"\n")
    endforeach()
    # The end of the table, then the end of the block (the literal adds the last zero).
    string(APPEND body "    \"\\0\"")
    file(GENERATE OUTPUT "${out_file}" CONTENT
"// Generated from cmake/VersionInfo.cmake: the program's version values.
extern const char korvel_version_info[];
__attribute__((section(\".korvel_verinfo\"), used)) const char korvel_version_info[] =
${body};
")
endfunction()

function(_korvel_rc_version_source out_file)
    string(REPLACE "." "," file_version_numbers "${KORVEL_FILE_VERSION}")
    string(REPLACE "." "," product_version_numbers "${KORVEL_PRODUCT_VERSION}")
    set(values "")
    foreach(entry IN LISTS KORVEL_VERSION_VALUES)
        string(FIND "${entry}" "=" eq)
        string(SUBSTRING "${entry}" 0 ${eq} name)
        math(EXPR value_start "${eq} + 1")
        string(SUBSTRING "${entry}" ${value_start} -1 value)
        string(REPLACE "\"" "\"\"" value "${value}")
        string(APPEND values "            VALUE \"${name}\", \"${value}\\0\"\n")
    endforeach()
    file(GENERATE OUTPUT "${out_file}" CONTENT
"// Generated from cmake/VersionInfo.cmake: the program's version values.
#include <winver.h>
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${file_version_numbers}
PRODUCTVERSION ${product_version_numbers}
FILEFLAGSMASK 0x3fL
FILEFLAGS 0x0L
FILEOS VOS__WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"${KORVEL_VERSION_TABLE}\"
        BEGIN
${values}        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x409, 1252
    END
END
")
endfunction()

function(korvel_embed_version_info target)
    if(WIN32)
        set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_verinfo.rc")
        _korvel_rc_version_source("${source}")
    else()
        set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_verinfo.cpp")
        _korvel_elf_version_source("${source}")
    endif()
    target_sources(${target} PRIVATE "${source}")
endfunction()
