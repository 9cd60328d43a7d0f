# Copies protocol.js and every worker folder (a folder holding main.js) from
# SRC to DST. Run with cmake -P by the kovela_worker_files target.
file(MAKE_DIRECTORY ${DST})
file(COPY ${SRC}/protocol.js DESTINATION ${DST})
file(GLOB entries LIST_DIRECTORIES true ${SRC}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/main.js)
    file(COPY ${entry} DESTINATION ${DST})
  endif()
endforeach()
