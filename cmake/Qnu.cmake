# Build conventions shared by every folder.
#
# Sources are globbed per folder so that adding a file needs no CMake edit:
#   *_win.cpp    only in the Windows (mingw) build
#   *_posix.cpp  only in the native build

function(qnu_glob_sources out)
    set(result "")
    foreach(dir IN LISTS ARGN)
        file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
        foreach(f IN LISTS files)
            if(f MATCHES "_win\\.cpp$" AND NOT WIN32)
                continue()
            endif()
            if(f MATCHES "_posix\\.cpp$" AND WIN32)
                continue()
            endif()
            list(APPEND result ${f})
        endforeach()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qnu_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
    # Static runtime: the DLL and the test programs import only system DLLs.
    add_link_options(-static -static-libgcc -static-libstdc++)
    # Windows guarantees only 4-byte stack alignment at a thread entry, an
    # export or a callback, while GCC assumes 16 for i686: without this, SSE
    # code (the CRC) faults on spilled vectors when a host or the system calls in.
    add_compile_options(-mincoming-stack-boundary=2)
endif()

# Each test binary is one CTest test: under Wine every process start costs a
# fraction of a second, and CI reads one summary for all targets.
# qnu_add_test(name [SERIAL gtest-filter]): the cases the filter selects run
# in a CTest entry of their own that runs alone. They drive the shared
# desktop with real mouse input, which another test program's windows
# (a drop-down list holding the mouse, a window over the point) would take.
function(qnu_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SERIAL" "")
    set(environment "QNU_SOURCE_DIR=${PROJECT_SOURCE_DIR};QNU_BINARY_DIR=${PROJECT_BINARY_DIR};WINEDEBUG=-all;WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;WINEDLLOVERRIDES=mscoree,mshtml=")
    if(arg_SERIAL)
        add_test(NAME ${QNU_TEST_PREFIX}${name} COMMAND ${name} --gtest_filter=-${arg_SERIAL})
        add_test(NAME ${QNU_TEST_PREFIX}${name}_real_input COMMAND ${name} --gtest_filter=${arg_SERIAL})
        set_tests_properties(${QNU_TEST_PREFIX}${name}_real_input PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE
            ENVIRONMENT "${environment}")
    else()
        add_test(NAME ${QNU_TEST_PREFIX}${name} COMMAND ${name})
    endif()
    set_tests_properties(${QNU_TEST_PREFIX}${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}")
endfunction()

# A static library of the given sources, or an interface library while the
# folder has none yet. Sets QNU_LIB_SCOPE_<name> to the keyword for its usage
# requirements (PUBLIC or INTERFACE).
macro(qnu_library name sources)
    if("${sources}" STREQUAL "")
        add_library(${name} INTERFACE)
        set(QNU_LIB_SCOPE_${name} INTERFACE)
    else()
        add_library(${name} STATIC ${sources})
        set(QNU_LIB_SCOPE_${name} PUBLIC)
        qnu_warnings(${name})
    endif()
endmacro()

# qnu_subsystem(target FOLDER dir [SUBTARGETS sub...] [USES target...]):
# the library of one folder of src/. Its users (and its own sources) see its
# headers, and those of the targets it USES, but no other folder of src/: each
# target puts on its include path a view of its own folder alone (a link in
# the build tree), so an include of a folder it does not build on fails to
# compile. SUBTARGETS are subfolders that are targets of their own
# (platform/winui, ui/portable): the view then links the folder's headers one
# by one and leaves those subfolders out.
function(qnu_subsystem target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SUBTARGETS;USES")
    set(view ${CMAKE_BINARY_DIR}/qnu_include/${target})
    file(REMOVE_RECURSE ${view})
    get_filename_component(parent ${view}/${arg_FOLDER} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    set(folder ${PROJECT_SOURCE_DIR}/src/${arg_FOLDER})
    if(arg_SUBTARGETS)
        file(MAKE_DIRECTORY ${view}/${arg_FOLDER})
        file(GLOB entries CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
        file(GLOB subfolders LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
        foreach(entry IN LISTS subfolders)
            if(IS_DIRECTORY ${folder}/${entry} AND NOT entry IN_LIST arg_SUBTARGETS)
                list(APPEND entries ${entry})
            endif()
        endforeach()
        foreach(entry IN LISTS entries)
            file(CREATE_LINK ${folder}/${entry} ${view}/${arg_FOLDER}/${entry} SYMBOLIC)
        endforeach()
    else()
        file(CREATE_LINK ${folder} ${view}/${arg_FOLDER} SYMBOLIC)
    endif()

    qnu_glob_sources(sources src/${arg_FOLDER})
    if(sources)
        add_library(${target} STATIC ${sources})
        set(scope PUBLIC)
        qnu_warnings(${target})
    else()
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} ${view})
    if(arg_USES)
        target_link_libraries(${target} ${scope} ${arg_USES})
    endif()
endfunction()

# A Windows test program on the UI layer: links the UI layers (QNU_UI_LAYERS:
# winui, frame, ui) whole, so that its window classes and handlers are all
# there, and the module's dialog templates (src/ui/resources/*.rc, QNU_DLL_RC),
# so that ModuleInstance() of the test program finds them as the DLL's code
# finds them in the DLL. The folders frame, ui, winui and dll get this
# automatically; a folder with a CMakeLists.txt of its own calls it directly.
function(qnu_add_ui_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SERIAL" "")
    add_executable(${name} ${arg_UNPARSED_ARGUMENTS} ${QNU_DLL_RC})
    target_link_libraries(${name} PRIVATE qnu_testsupport)
    if(TARGET qnu_ui)
        target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${QNU_UI_LAYERS} -Wl,--no-whole-archive)
    endif()
    qnu_warnings(${name})
    if(arg_SERIAL)
        qnu_add_test(${name} SERIAL ${arg_SERIAL})
    else()
        qnu_add_test(${name})
    endif()
endfunction()
