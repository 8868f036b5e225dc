# QML modules of the user interface.
#
# Every area of the user interface is one QML module under qml/Aerivon/<Area> (URI Aerivon.<Area>),
# compiled into the program as resources under ":/qml/Aerivon/<Area>/" so that the engine (import
# path "qrc:/qml") finds it. Each module has a static backing library that the core library links,
# so the program and every test that links DroviStationCore see the same modules. The module of a
# subsystem built on the core, whose native types live in that subsystem's library, is linked into
# that library instead (LIBRARY): it is there in every program that links the subsystem.
#
# mox_add_qml_module(<URI>
#     [TYPEINFO <file.qmltypes>]         type-information file named in the qmldir
#     [QML_FILES <files...>]             QML types and JavaScript libraries of the module
#     [SINGLETONS <files...>]            QML files that are singleton types
#     [RESOURCES <files...>]             other files compiled in beside the QML files
#     [IMPORTS <modules...>]             modules re-exported by importing this one
#     [DEPENDENCIES <modules...>]        modules the engine loads first
#     [LIBRARY <target>])                the library that links the module (DroviStationCore)
function(mox_add_qml_module uri)
    cmake_parse_arguments(M "" "TYPEINFO;LIBRARY" "QML_FILES;SINGLETONS;RESOURCES;IMPORTS;DEPENDENCIES" ${ARGN})
    string(REPLACE "." "" target "${uri}")
    set(target "${target}QmlModule")
    if(NOT M_TYPEINFO)
        set(M_TYPEINFO "${target}.qmltypes")
    endif()
    # The QML files are compiled in as sources: compiling a hundred views to C++ costs more build
    # time than it saves at start-up.
    set_source_files_properties(${M_QML_FILES} ${M_SINGLETONS} PROPERTIES QT_QML_SKIP_CACHEGEN TRUE)
    if(M_SINGLETONS)
        set_source_files_properties(${M_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
    set(extra)
    if(M_IMPORTS)
        list(APPEND extra IMPORTS ${M_IMPORTS})
    endif()
    if(M_DEPENDENCIES)
        list(APPEND extra DEPENDENCIES ${M_DEPENDENCIES})
    endif()
    if(M_RESOURCES)
        list(APPEND extra RESOURCES ${M_RESOURCES})
    endif()
    qt_add_library(${target} STATIC)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    qt_add_qml_module(${target}
        URI ${uri}
        VERSION 1.0
        RESOURCE_PREFIX /qml
        NO_PLUGIN
        TYPEINFO ${M_TYPEINFO}
        QML_FILES ${M_QML_FILES} ${M_SINGLETONS}
        ${extra})
    if(NOT M_LIBRARY)
        set(M_LIBRARY DroviStationCore)
    endif()
    target_link_libraries(${M_LIBRARY} PRIVATE ${target})
endfunction()

# A folder of a module whose QML files are loaded by resource URL: its qmldir holds a single
# "prefer" line naming the module's resource folder.
function(mox_add_qml_folder_qmldir prefix)
    string(REPLACE "/" "_" name "qmldir${prefix}")
    qt_add_resources(DroviStationCore "${name}" PREFIX "${prefix}" FILES qmldir)
endfunction()
