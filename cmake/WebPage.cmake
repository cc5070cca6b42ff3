# Builds one served web page: every line "/*@include NAME*/" of the page's source is replaced
# by the file NAME beside it, so that what the pages share is written once.
#   cmake -DSOURCE=page.html -DOUTPUT=built/page.html -P WebPage.cmake
if(NOT SOURCE OR NOT OUTPUT)
    message(FATAL_ERROR "WebPage.cmake: SOURCE and OUTPUT are required")
endif()
get_filename_component(folder "${SOURCE}" DIRECTORY)
file(READ "${SOURCE}" page)
string(REGEX MATCHALL "/\\*@include [A-Za-z0-9_.-]+\\*/" includes "${page}")
foreach(include IN LISTS includes)
    string(REGEX REPLACE "^/\\*@include ([A-Za-z0-9_.-]+)\\*/$" "\\1" name "${include}")
    if(NOT EXISTS "${folder}/${name}")
        message(FATAL_ERROR "WebPage.cmake: ${SOURCE} includes ${name}, which is not beside it")
    endif()
    file(READ "${folder}/${name}" shared)
    # The shared file's last line break stands for the marker's own.
    string(REGEX REPLACE "\n$" "" shared "${shared}")
    string(REPLACE "${include}" "${shared}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
