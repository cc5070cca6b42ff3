# Shared helpers for the project's targets.

function(orvale_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES ORVALE_LIBRARY TRUE)
endfunction()

# One Qt Test executable per behaviour area, run on the offscreen platform.
function(orvale_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${PROJECT_BINARY_DIR}/tests/data-home;ORVALE_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVALE_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENV}"
        TIMEOUT 300)
endfunction()

# Qt's headers are most of the cost of every compile. One precompiled header of those the sources use
# most is built once and reused by every target that links one of the project's libraries: those are
# compiled with the same options and with at least the Qt modules the header was built with (clang
# carries the header's macros into the target, so a target with fewer modules must not take it). A target
# built with other macros that the header's own headers read sets ORVALE_NO_PRECOMPILED_HEADER and
# compiles without one.
option(ORVALE_PRECOMPILED_HEADERS "Reuse one precompiled header of Qt's headers across the targets" ON)

function(orvale_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        orvale_targets_below(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(orvale_precompile_qt_headers)
    if(NOT ORVALE_PRECOMPILED_HEADERS)
        return()
    endif()
    add_library(orvale_precompiled_qt STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledQt.cpp)
    target_link_libraries(orvale_precompiled_qt PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    target_precompile_headers(orvale_precompiled_qt PRIVATE ${PROJECT_SOURCE_DIR}/cmake/PrecompiledQt.h)
    orvale_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target STREQUAL "orvale_precompiled_qt")
            continue()
        endif()
        get_target_property(own ${target} ORVALE_LIBRARY)
        get_target_property(links ${target} LINK_LIBRARIES)
        set(uses ${own})
        foreach(link ${links})
            if(TARGET ${link})
                get_target_property(library ${link} ORVALE_LIBRARY)
                if(library)
                    set(uses TRUE)
                endif()
            endif()
        endforeach()
        get_target_property(no_header ${target} ORVALE_NO_PRECOMPILED_HEADER)
        # A target's moc collection is empty when its sources include their own moc output, as the tests
        # do, and a handful of moc files in a library: loading the header costs more there than it saves.
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        if(uses AND NOT no_header)
            target_precompile_headers(${target} REUSE_FROM orvale_precompiled_qt)
            # A header the compiler cannot use is a warning, not a silent slow build.
            target_compile_options(${target} PRIVATE -Winvalid-pch)
        endif()
    endforeach()
endfunction()
