# Shared helpers for the project's targets.

function(orvale_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES ORVALE_LIBRARY TRUE)
endfunction()

# A test's QObjects live in its own .cpp, which includes "<name>.moc". moc reads that source alone: a test
# class needs nothing from the headers, and following the include path through Qt's took a second and a
# half a test for the same output. Every source gets the step, so a class added later needs no configure.
function(orvale_moc_own_sources target)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    foreach(source ${ARGN})
        get_filename_component(path ${source} ABSOLUTE)
        if(NOT path MATCHES "\\.cpp$")
            file(STRINGS ${path} objects REGEX "^[ \t]*Q_(OBJECT|GADGET|NAMESPACE)")
            if(objects)
                message(FATAL_ERROR "${target}: ${source} declares a QObject; a test's QObjects belong in its "
                    "own .cpp, or in the test support library")
            endif()
            continue()
        endif()
        get_filename_component(base ${source} NAME_WE)
        add_custom_command(OUTPUT ${dir}/${base}.moc
            COMMAND Qt6::moc --no-notes ${path} -o ${dir}/${base}.moc
            DEPENDS ${path} Qt6::moc
            COMMENT "Running moc on ${source}"
            VERBATIM)
        target_sources(${target} PRIVATE ${dir}/${base}.moc)
        target_include_directories(${target} PRIVATE ${dir})
    endforeach()
endfunction()

# The limit of one test executable, a guard against a hang: the checking builds run several times
# slower. Qt Test's own limit per function (QTEST_FUNCTION_TIMEOUT) is set just below it, so that a
# hang still ends with Qt Test's stack trace: in Qt 6.4 that limit can run on across functions, when
# a busy machine keeps its watchdog thread from seeing one function end before the next begins.
if(ORVALE_SANITIZE)
    set(ORVALE_TEST_TIMEOUT 600)
else()
    set(ORVALE_TEST_TIMEOUT 300)
endif()
math(EXPR ORVALE_TEST_FUNCTION_TIMEOUT_MS "(${ORVALE_TEST_TIMEOUT} - 15) * 1000")

# One Qt Test executable per behaviour area, run on the offscreen platform.
function(orvale_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    orvale_moc_own_sources(${name} ${ARG_SOURCES})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_DATA_HOME=${PROJECT_BINARY_DIR}/tests/data-home;ORVALE_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVALE_BINARY_DIR=${PROJECT_BINARY_DIR};QTEST_FUNCTION_TIMEOUT=${ORVALE_TEST_FUNCTION_TIMEOUT_MS};${ARG_ENV}"
        TIMEOUT ${ORVALE_TEST_TIMEOUT})
endfunction()

# Qt's headers are most of the cost of every compile. One precompiled header of those the sources use
# most is built once and reused by every target that links one of the project's libraries: those are
# compiled with the same options and with at least the Qt modules the header was built with (clang
# carries the header's macros into the target, so a target with fewer modules must not take it). A target
# built with other macros that the header's own headers read sets ORVALE_NO_PRECOMPILED_HEADER and
# compiles without one. A second header adds what the tests include of Qt Test, for the targets that link
# Qt Test and Qt Widgets.
# GCC maps its header whole into every compile, and with a compile on each of eight processors those mappings
# cost more processor time than the parsing they save (sixteen tests: 164 s with the header, 83 s without; on
# two processors about even). clang reads only what a source uses, so the header stays on for clang alone.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(orvale_precompiled_default ON)
else()
    set(orvale_precompiled_default OFF)
endif()
option(ORVALE_PRECOMPILED_HEADERS "Reuse one precompiled header of Qt's headers across the targets"
    ${orvale_precompiled_default})

function(orvale_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        orvale_targets_below(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether target links library, itself or through the targets it links.
function(orvale_reaches target library out)
    set(queue ${target})
    set(seen "")
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current STREQUAL target)
            get_target_property(links ${current} LINK_LIBRARIES)
        else()
            get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(link ${links})
            if(link STREQUAL library)
                set(${out} TRUE PARENT_SCOPE)
                return()
            elseif(TARGET ${link})
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Qt Test defines the target's own folders, which the header would otherwise bind to one target; no test
# looks its data up through them.
set(ORVALE_TEST_HEADER_OPTIONS -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

function(orvale_precompile_qt_headers)
    if(NOT ORVALE_PRECOMPILED_HEADERS)
        return()
    endif()
    add_library(orvale_precompiled_qt STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledQt.cpp)
    target_link_libraries(orvale_precompiled_qt PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    target_precompile_headers(orvale_precompiled_qt PRIVATE ${PROJECT_SOURCE_DIR}/cmake/PrecompiledQt.h)
    add_library(orvale_precompiled_qt_test STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledQt.cpp)
    target_link_libraries(orvale_precompiled_qt_test PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test)
    target_compile_options(orvale_precompiled_qt_test PRIVATE ${ORVALE_TEST_HEADER_OPTIONS})
    target_precompile_headers(orvale_precompiled_qt_test PRIVATE
        ${PROJECT_SOURCE_DIR}/cmake/PrecompiledQtTest.h)
    orvale_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^orvale_precompiled_qt")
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
        # A target's moc collection is empty when its sources include their own moc output, and holds a
        # handful of moc files in a library: loading the header costs more there than it saves.
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        if(NOT uses OR no_header)
            continue()
        endif()
        set(header orvale_precompiled_qt)
        if("Qt6::Test" IN_LIST links)
            orvale_reaches(${target} Qt6::Widgets widgets)
            if(widgets)
                set(header orvale_precompiled_qt_test)
                target_compile_options(${target} PRIVATE ${ORVALE_TEST_HEADER_OPTIONS})
            endif()
        endif()
        target_precompile_headers(${target} REUSE_FROM ${header})
        # A header the compiler cannot use is a warning, not a silent slow build.
        target_compile_options(${target} PRIVATE -Winvalid-pch)
    endforeach()
endfunction()
