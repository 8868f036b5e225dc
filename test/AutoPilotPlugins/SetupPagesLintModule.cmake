# Writes the module MOX as the QML checker sees it: the core's qmldir and type description with
# the description of the types the setup plug-ins' library registers into the module beside them.
#   cmake -DCORE_QMLDIR=<qml/MOX/qmldir> -DCORE_QMLTYPES=<file> -DEXTRA_QMLTYPES=<file> -DOUT=<dir> -P SetupPagesLintModule.cmake
file(READ "${CORE_QMLDIR}" qmldir)
get_filename_component(core_name "${CORE_QMLTYPES}" NAME)
get_filename_component(extra_name "${EXTRA_QMLTYPES}" NAME)
string(REPLACE "typeinfo ${core_name}\n" "typeinfo ${core_name}\ntypeinfo ${extra_name}\n" qmldir "${qmldir}")
# The checker reads this folder, not the resources the program loads the module from.
string(REGEX REPLACE "prefer [^\n]*\n" "" qmldir "${qmldir}")
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/qmldir" "${qmldir}")
file(COPY_FILE "${CORE_QMLTYPES}" "${OUT}/${core_name}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${EXTRA_QMLTYPES}" "${OUT}/${extra_name}" ONLY_IF_DIFFERENT)
