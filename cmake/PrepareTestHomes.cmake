# Run by CTest before the tests: every test starts from an empty home folder; "shared" holds the
# caches all tests of the run share (the GStreamer registry, the Mesa shader cache).
file(REMOVE_RECURSE "${HOMES}")
file(MAKE_DIRECTORY "${HOMES}/run")
file(MAKE_DIRECTORY "${HOMES}/shared")
file(CHMOD "${HOMES}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
