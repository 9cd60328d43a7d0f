# Copies protocol.js and every worker folder (a folder holding main.js) from
# SRC to DST. Run with cmake -P by the kovela_worker_files target. Native
# binaries that packages ship for other systems (darwin, win32) and for the
# other processor (OTHER_ARCH: arm64 beside x64) stay behind: they are most of
# a package's size and never load here.
file(MAKE_DIRECTORY ${DST})
file(COPY ${SRC}/protocol.js DESTINATION ${DST})
file(GLOB entries LIST_DIRECTORIES true ${SRC}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/main.js)
    file(COPY ${entry} DESTINATION ${DST}
      PATTERN "darwin" EXCLUDE
      PATTERN "win32" EXCLUDE
      PATTERN "${OTHER_ARCH}" EXCLUDE)
  endif()
endforeach()
