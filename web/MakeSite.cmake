# cmake -DSITE=<dir> -DSHELL=<shell.html> -P MakeSite.cmake: writes <dir>/index.html from the page with
# the sizes of the files it downloads, so its progress bar knows the whole before the bytes arrive.
foreach(f numberball.wasm numberball.data numberball.js)
  if(NOT EXISTS ${SITE}/${f})
    message(FATAL_ERROR "${SITE}/${f} is missing")
  endif()
endforeach()
file(SIZE ${SITE}/numberball.wasm NB_WASM_SIZE)
file(SIZE ${SITE}/numberball.data NB_DATA_SIZE)
string(TIMESTAMP NB_BUILD_STAMP "%Y%m%d%H%M%S" UTC)
configure_file(${SHELL} ${SITE}/index.html @ONLY)
