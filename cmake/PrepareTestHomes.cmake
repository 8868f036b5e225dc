# Run by CTest before the tests: every test starts from an empty home folder.
file(REMOVE_RECURSE "${HOMES}")
file(MAKE_DIRECTORY "${HOMES}/run")
file(CHMOD "${HOMES}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
