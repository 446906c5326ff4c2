# Run by the build (cmake -P) for one library: fails when one of its files
# includes a header of a folder that the library does not link.
#   SOURCES  the files, separated by '|'
#   ALLOWED  the folders of src/ they may include from, separated by '|'
#   STAMP    the file written when all is well
cmake_minimum_required(VERSION 3.24)
string(REPLACE "|" ";" _sources "${SOURCES}")
string(REPLACE "|" ";" _allowed "${ALLOWED}")
set(_wrong "")
foreach(_file IN LISTS _sources)
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(_line IN LISTS _lines)
        string(REGEX MATCH "\"([A-Za-z0-9_]+)/" _m "${_line}")
        set(_folder "${CMAKE_MATCH_1}")
        if(NOT _folder IN_LIST _allowed AND IS_DIRECTORY "${SOURCE_ROOT}/${_folder}")
            string(APPEND _wrong "\n  ${_file}: ${_line}")
        endif()
    endforeach()
endforeach()
if(_wrong)
    message(FATAL_ERROR "Includes from a folder that this library does not link "
                        "(allowed: ${ALLOWED}):${_wrong}")
endif()
file(WRITE "${STAMP}" "")
