# Build helpers shared by every folder of the project.

option(MOX_UNITY_BUILD "Compile the core library as unity batches" ON)

# ccache hashes paths under the checkout relative to it, so a fresh clone elsewhere reuses the
# objects of an earlier one. The settings ride on the launcher itself: a build started by hand
# (`cmake --build`, `ninja`) hashes the same way as tools/build.sh.
find_program(MOX_CCACHE ccache)
if(MOX_CCACHE)
    set(MOX_CCACHE_LAUNCHER "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=true
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "${MOX_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${MOX_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${MOX_CCACHE_LAUNCHER})
endif()

# The Qt headers nearly every file of the project includes, precompiled once for the core library
# and once for the libraries beside it (mox_share_library_pch).
set(MOX_LIBRARY_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash>
    <QtCore/QMap> <QtCore/QLoggingCategory> <QtCore/QTimer> <QtCore/QPointer>)

# Adds the listed sources (relative to the calling folder) to the core library and puts the
# calling folder on its public include path, so headers are included by their bare names.
function(mox_add_sources)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
    target_sources(DroviStationCore PRIVATE ${files})
    target_include_directories(DroviStationCore PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# mox_add_subsystem_library(<name> <files...>)
# A subsystem built on the core as a shared library of its own, from the listed sources (relative
# to the calling folder). Only the calling folder is on its public include path: a file includes
# the headers of another library only when its target links that library. Shared, so that each
# class exists once however many libraries and programs link it, and so that its static
# registrations (start-up steps, factories, QML types, resources) run when it is loaded: the core's
# "--no-as-needed" keeps every linked library loaded. The sources are compiled as unity batches like
# the core's. Link what the library uses with target_link_libraries(<name> PUBLIC ...).
function(mox_add_subsystem_library name)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
    add_library(${name} SHARED ${files})
    set_target_properties(${name} PROPERTIES
        AUTOMOC ON
        UNITY_BUILD ${MOX_UNITY_BUILD}
        UNITY_BUILD_BATCH_SIZE 12)
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# mox_add_library_sources(<library> <files...>)
# Adds the listed sources (relative to the calling folder) to a subsystem library made by
# mox_add_subsystem_library in a parent folder, and puts the calling folder on that library's public
# include path: the headers of the subsystem's sub-folders are included by their bare names by the
# library itself and by what links it, and by nothing else.
function(mox_add_library_sources library)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
    target_sources(${library} PRIVATE ${files})
    target_include_directories(${library} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# mox_add_base_library(<name> <files...>)
# A library below the core, from the listed sources (relative to the calling folder): code that
# the core's folders share and that includes nothing of the core but header-only helpers (the
# logging-category macros). The core links it publicly, so the core, the subsystems, the tests and
# the benchmarks see its headers as before; the files keep their folders. Shared, like the
# subsystem libraries, so that its classes and statics exist once in the process. The dependency
# report counts its files as part of this library, a layer below the folders that include them.
function(mox_add_base_library name)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
    add_library(${name} SHARED ${files})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${name} PRIVATE QT_USE_QSTRINGBUILDER QT_MESSAGELOGCONTEXT)
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src/Utilities/Logging")
    target_link_libraries(DroviStationCore PUBLIC ${name})
endfunction()

# mox_add_core_layer_library(<name> [BY_PATH] <files...>)
# A part of the core built as a library of its own at one of the core's layers, from the listed
# sources (relative to the calling folder). Its objects are linked into DroviStationCore, so its
# classes stay in the one library the program, the tests and the subsystems load, and they may use
# the core's classes of the layers below. The part compiles against its own folder, the logging
# macros, the folders it names with target_include_directories(<name> PRIVATE ...) and what it links
# (target_link_libraries(<name> PUBLIC ...)): an include of a folder it does not name does not
# build. The calling folder goes on the core's public include path as with mox_add_sources, and
# the files keep their folders. QML types of the part are registered in the module "MOX" as
# foreign types, like those of the libraries below the core. The dependency report counts its
# files as part of this library, at the layer it names for it.
# BY_PATH: the calling folder stays off the core's include path (it belongs to a subsystem); the
# core names the part's headers by their path from its own folders ("../Camera/CameraMetaData.h").
function(mox_add_core_layer_library name)
    set(files)
    set(by_path OFF)
    foreach(f IN LISTS ARGN)
        if(f STREQUAL "BY_PATH")
            set(by_path ON)
        else()
            list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
        endif()
    endforeach()
    add_library(${name} OBJECT ${files})
    set_target_properties(${name} PROPERTIES
        AUTOMOC ON
        POSITION_INDEPENDENT_CODE ON
        UNITY_BUILD ${MOX_UNITY_BUILD}
        UNITY_BUILD_BATCH_SIZE 12)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:DroviStationCore,COMPILE_DEFINITIONS>)
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src/Utilities/Logging")
    qt6_extract_metatypes(${name})
    target_link_libraries(DroviStationCore PRIVATE ${name})
    if(NOT by_path)
        target_include_directories(DroviStationCore PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
endfunction()

# Adds every child folder of the calling folder that has a CMakeLists.txt, in name order.
# New folders join the build without touching their parent's CMakeLists.txt.
function(mox_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            add_subdirectory("${child}")
        endif()
    endforeach()
endfunction()

# The local HTTP(S) server of the tests and benchmarks (test/common/HttpTestServer), compiled once
# as a library of its own; safe to call from every folder that needs it.
function(mox_add_http_test_server)
    if(TARGET MoxHttpTestServer)
        return()
    endif()
    add_library(MoxHttpTestServer STATIC
        "${PROJECT_SOURCE_DIR}/test/common/HttpTestServer.h" "${PROJECT_SOURCE_DIR}/test/common/HttpTestServer.cpp")
    set_target_properties(MoxHttpTestServer PROPERTIES AUTOMOC ON UNITY_BUILD OFF)
    target_link_libraries(MoxHttpTestServer PUBLIC DroviStationCore Qt6::Network)
    target_include_directories(MoxHttpTestServer PUBLIC "${PROJECT_SOURCE_DIR}/test/common")
endfunction()

# Qt Test's interface puts the test's source and build folders on every compile line as
# QT_TESTCASE_SOURCEDIR and QT_TESTCASE_BUILDDIR. Those absolute paths make every test object
# differ between two checkouts, so ccache could never reuse one. They come off the command
# lines; the few tests that need the folders include the generated "MoxTestPaths.h".
function(mox_keep_test_folders_off_command_lines)
    get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
endfunction()

# Where a test finds "MoxTestPaths.h". Every test is compiled with -pthread (its _REENTRANT), as the
# GStreamer flags of the video library give it to the tests that link that library, so that one
# precompiled header fits them all.
function(mox_uniform_test_defines target)
    target_include_directories(${target} PRIVATE "${CMAKE_BINARY_DIR}/test/paths")
    target_compile_options(${target} PRIVATE -pthread)
endfunction()

# mox_add_test(NAME <name> SOURCES <files...> [LIBRARIES <libs...>] [TIMEOUT <s>] [COST <s>] [LABELS <labels...>]
#              [RESOURCES <files...>] [LOCALES <locales...>])
# A Qt Test case linked against the core library, registered with CTest under <name>, run
# headless with a home folder of its own so that no test sees the user's settings or another
# test's.
#
# To keep the build short, the test cases of one folder are compiled together (unity batches)
# into one program, "tests_<folder>", that runs the case named on its command line. A case uses
# QTEST_MAIN / QTEST_GUILESS_MAIN / QTEST_APPLESS_MAIN as usual (see test/common/MoxTestMain.h).
# A case whose sources define their own main() (or use QUICK_TEST_MAIN) gets a program of its
# own named <name>.
#
# LOCALES registers the case once more per locale, as <name>_<locale> with LC_ALL set to the
# locale and a home folder of its own (for example LOCALES de_DE.UTF-8).
#
# COST is the case's usual run time in seconds on a two-core machine. CTest starts the costliest
# cases first when it has no timings of its own yet (a fresh clone), so that a parallel run does not
# end with one long case running alone; give it to every case that takes more than a few seconds.
#
# A case that starts itself again under xvfb-run (ScreenshotTestSupport::rerunUnderXvfb) holds the
# resource lock named by MOX_VIRTUAL_X_LOCK: xvfb-run -a picks the first display number without a lock
# file, so two of them starting at once could pick the same one. Such cases run one at a time, but
# beside the other cases.
set(MOX_VIRTUAL_X_LOCK mox_virtual_x_server)
function(mox_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT;COST" "SOURCES;LIBRARIES;LABELS;RESOURCES;LOCALES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()

    set(standalone FALSE)
    set(virtual_x FALSE)
    foreach(src IN LISTS T_SOURCES)
        get_filename_component(abs "${src}" ABSOLUTE)
        if(abs MATCHES "\\.cpp$" AND EXISTS "${abs}")
            file(STRINGS "${abs}" mains REGEX "^[ \t]*int[ \t]+main[ \t]*\\(|QUICK_TEST_MAIN")
            if(mains)
                set(standalone TRUE)
            endif()
            file(STRINGS "${abs}" reruns REGEX "(rerunUnderXvfb|runQuick3DTest<[A-Za-z0-9_]+>)[ \t]*\\(")
            if(reruns)
                set(virtual_x TRUE)
            endif()
        endif()
    endforeach()

    if(standalone)
        set(exe ${T_NAME})
        qt_add_executable(${exe} ${T_SOURCES})
        set(command ${exe})
    else()
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/test" "${CMAKE_CURRENT_SOURCE_DIR}")
        string(REPLACE "/" "_" rel "${rel}")
        set(exe "tests_${rel}")
        if(NOT TARGET ${exe})
            qt_add_executable(${exe} "${PROJECT_SOURCE_DIR}/test/common/MoxTestMain.cpp")
            set_target_properties(${exe} PROPERTIES UNITY_BUILD ${MOX_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
        endif()
        target_sources(${exe} PRIVATE ${T_SOURCES})
        set(command ${exe} ${T_NAME})
    endif()

    # MOX_FOLDER_TEST_LIBRARIES: the libraries every case of a folder (and its child folders) links,
    # for folders whose cases all test one subsystem library.
    target_link_libraries(${exe} PRIVATE DroviStationCore Qt6::Test ${MOX_FOLDER_TEST_LIBRARIES} ${T_LIBRARIES})
    target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}/test/common")
    mox_uniform_test_defines(${exe})
    if(TARGET MoxTestPch)
        get_target_property(reuse ${exe} PRECOMPILE_HEADERS_REUSE_FROM)
        if(NOT reuse)
            target_precompile_headers(${exe} REUSE_FROM MoxTestPch)
        endif()
    endif()
    if(T_RESOURCES)
        qt_add_resources(${exe} "${T_NAME}_res" PREFIX "/test" FILES ${T_RESOURCES})
    endif()

    get_filename_component(subsystem "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    set(variants "${T_NAME}|")
    foreach(locale IN LISTS T_LOCALES)
        string(REGEX REPLACE "[^A-Za-z0-9_]" "_" suffix "${locale}")
        list(APPEND variants "${T_NAME}_${suffix}|LC_ALL=${locale}")
    endforeach()
    foreach(variant IN LISTS variants)
        string(REPLACE "|" ";" parts "${variant}")
        list(GET parts 0 test_name)
        list(LENGTH parts part_count)
        set(extra_env "")
        if(part_count GREATER 1)
            list(GET parts 1 extra_env)
        endif()
        set(home "${CMAKE_BINARY_DIR}/test-home/${test_name}")
        set(env "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run;MOX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};MOX_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};DROVISTATION_BIN=$<TARGET_FILE:DroviStation>;MOX_MAP_TILES_OFFLINE=1")
        # One GStreamer plugin registry and one Mesa shader cache for all cases of a run: built by
        # the first case that needs them instead of by every case in its empty home (a registry
        # scan costs a second or more per case). Both are written atomically, so cases running at
        # once may share them; the cases about the station's own registry clear GST_REGISTRY.
        list(APPEND env "GST_REGISTRY=${CMAKE_BINARY_DIR}/test-home/shared/gstreamer-registry.bin"
                        "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/test-home/shared/mesa_shader_cache")
        if(extra_env)
            list(APPEND env "${extra_env}")
        endif()
        add_test(NAME ${test_name} COMMAND ${command})
        set_tests_properties(${test_name} PROPERTIES
            TIMEOUT ${T_TIMEOUT}
            LABELS "${subsystem};${T_LABELS}"
            ENVIRONMENT "${env}"
            FIXTURES_REQUIRED mox_test_home)
        if(T_COST)
            set_tests_properties(${test_name} PROPERTIES COST ${T_COST})
        endif()
        if(virtual_x)
            set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK ${MOX_VIRTUAL_X_LOCK})
        endif()
    endforeach()
endfunction()

# Every target the project's folders define, into <out>.
function(mox_project_targets out)
    set(result)
    set(folders "${PROJECT_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND result ${targets})
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Whether <target> links Qt, directly or through the libraries it links (read from <property>).
function(mox_links_qt target property out)
    set(${out} FALSE PARENT_SCOPE)
    get_target_property(libraries ${target} ${property})
    foreach(library IN LISTS libraries)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(library MATCHES "^Qt6::")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(TARGET ${library})
            get_target_property(imported ${library} IMPORTED)
            if(NOT imported)
                mox_links_qt(${library} INTERFACE_LINK_LIBRARIES qt)
                if(qt)
                    set(${out} TRUE PARENT_SCOPE)
                    return()
                endif()
            endif()
        endif()
    endforeach()
endfunction()

# The libraries built beside the core (the subsystems, the layers below the core, the map scene and
# views, the test vehicle) and the programs other than the tests use the core's precompiled headers too, built once for all of them
# rather than parsed again by every unity batch and file. A precompiled header serves a compile only
# when the macros its headers test are defined alike: the project's Qt settings are, and each of
# these libraries is compiled with -pthread (its _REENTRANT), as the GStreamer flags of the video
# library give it to the libraries that link that. The core keeps a header of its own, compiled as
# before. A library or program qualifies when it compiles C++ files of its own, links Qt and has no
# precompiled header of its own.
function(mox_share_library_pch)
    add_library(MoxLibraryPch OBJECT "${PROJECT_SOURCE_DIR}/cmake/MoxLibraryPch.cpp")
    set_target_properties(MoxLibraryPch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(MoxLibraryPch PRIVATE Qt6::Core)
    target_compile_definitions(MoxLibraryPch PRIVATE QT_USE_QSTRINGBUILDER QT_MESSAGELOGCONTEXT)
    target_compile_options(MoxLibraryPch PRIVATE -pthread)
    target_precompile_headers(MoxLibraryPch PRIVATE ${MOX_LIBRARY_PCH_HEADERS})
    mox_project_targets(targets)
    foreach(target IN LISTS targets)
        if(target STREQUAL "DroviStationCore" OR target STREQUAL "MoxLibraryPch")
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(own OR reused)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(folder ${target} SOURCE_DIR)
        set(cxx 0)
        set(c 0)
        foreach(src IN LISTS sources)
            if(src MATCHES "\\.c$")
                math(EXPR c "${c} + 1")
            elseif(src MATCHES "\\.cpp$" AND NOT src MATCHES "^\\$<")
                get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${folder}")
                if(EXISTS "${abs}")
                    math(EXPR cxx "${cxx} + 1")
                endif()
            endif()
        endforeach()
        if(c GREATER 0 OR cxx EQUAL 0)
            continue()
        endif()
        mox_links_qt(${target} LINK_LIBRARIES qt)
        if(NOT qt)
            continue()
        endif()
        target_compile_options(${target} PRIVATE -pthread)
        target_precompile_headers(${target} REUSE_FROM MoxLibraryPch)
    endforeach()
endfunction()

# moc through a result cache (tools/moc-cache.py): a fresh checkout reuses what an earlier build
# of the same sources produced, as the compiler cache does for objects. MOX_MOC_CACHE=OFF at
# configure time, or MOX_MOC_CACHE=off in the environment, runs moc directly.
option(MOX_MOC_CACHE "Cache moc results across builds and checkouts" ON)
function(mox_use_moc_cache)
    find_program(MOX_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(MOX_PYTHON3 python3)
    get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
    if(NOT MOX_MOC_CACHE OR NOT MOX_PYTHON3 OR NOT real_moc)
        return()
    endif()
    set(wrapper "${CMAKE_BINARY_DIR}/mox-moc")
    file(WRITE "${wrapper}.in" "#!/bin/sh\nexec \"${MOX_PYTHON3}\" \"${PROJECT_SOURCE_DIR}/tools/moc-cache.py\" \"${real_moc}\" \"$@\"\n")
    file(COPY_FILE "${wrapper}.in" "${wrapper}" ONLY_IF_DIFFERENT)
    file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    mox_project_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
        endif()
    endforeach()
endfunction()

# CMake writes absolute include paths into its unity files each time it generates the build,
# also when the build re-runs CMake by itself. Those paths land in the preprocessed output, so an
# object would never match one compiled in another checkout. A step ahead of every unity target
# names the sources relative to the unity file before anything compiles.
function(mox_keep_unity_includes_relative)
    find_program(MOX_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(MOX_PYTHON3 python3)
    if(NOT MOX_UNITY_BUILD OR NOT MOX_PYTHON3)
        return()
    endif()
    # CMake writes the unity files only when it generates build.ninja, so the step runs after
    # that and not at every build ("ninja: no work to do" when nothing changed).
    set(stamp "${CMAKE_BINARY_DIR}/CMakeFiles/mox_relative_unity_includes.stamp")
    set(generated "${CMAKE_BINARY_DIR}/CMakeCache.txt")
    if(CMAKE_GENERATOR MATCHES "Ninja")
        set(generated "${CMAKE_BINARY_DIR}/build.ninja")
    endif()
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${MOX_PYTHON3}" "${PROJECT_SOURCE_DIR}/tools/relative-unity.py"
                "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS "${generated}" "${PROJECT_SOURCE_DIR}/tools/relative-unity.py"
        COMMENT "Unity files: sources named relative to the unity file"
        VERBATIM)
    add_custom_target(mox_relative_unity_includes DEPENDS "${stamp}")
    mox_project_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(unity ${target} UNITY_BUILD)
        if(unity)
            add_dependencies(${target} mox_relative_unity_includes)
        endif()
    endforeach()
endfunction()
