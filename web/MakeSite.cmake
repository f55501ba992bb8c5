# cmake -DSITE=<dir> -DWEB=<source web/> -P MakeSite.cmake: writes <dir>/index.html from the page with the
# sizes of the files it downloads (so its progress bar knows the whole before the bytes arrive), the web
# app manifest, and the service worker with the list of files it keeps for offline play.
# The stamp that names a version is a hash of what the site serves, never the time: a rebuild with no
# change to the sources writes the same files, and a browser keeps what it already holds.
set(NB_SITE_FILES numberball.wasm numberball.data numberball.js icon-192.png icon-512.png icon-maskable-512.png)
set(NB_HASHES "")
foreach(f ${NB_SITE_FILES})
  if(NOT EXISTS ${SITE}/${f})
    message(FATAL_ERROR "${SITE}/${f} is missing")
  endif()
  file(SHA256 ${SITE}/${f} h)
  string(APPEND NB_HASHES "${f} ${h}\n")
endforeach()
foreach(f shell.html sw.js manifest.webmanifest)
  file(SHA256 ${WEB}/${f} h)
  string(APPEND NB_HASHES "${f} ${h}\n")
endforeach()
string(SHA256 NB_SITE_HASH "${NB_HASHES}")
string(SUBSTRING ${NB_SITE_HASH} 0 16 NB_BUILD_STAMP)
file(SIZE ${SITE}/numberball.wasm NB_WASM_SIZE)
file(SIZE ${SITE}/numberball.data NB_DATA_SIZE)
configure_file(${WEB}/shell.html ${SITE}/index.html @ONLY)
configure_file(${WEB}/sw.js ${SITE}/sw.js @ONLY)
configure_file(${WEB}/manifest.webmanifest ${SITE}/manifest.webmanifest COPYONLY)
