# The browser version: numberball.js/.wasm, the content packed into numberball.data, and our own page,
# all in ${CMAKE_BINARY_DIR}/site/ (scripts/web.sh builds the target numberball_site).
set(NB_SITE_DIR ${CMAKE_BINARY_DIR}/site)
if(NOT NB_WEB_FONTS)
  set(NB_WEB_FONTS /usr/share/fonts/truetype/dejavu)
endif()

add_executable(numberball_web app/web/WebMain.cpp web/WebStubs.cpp)
target_compile_options(numberball_web PRIVATE ${NB_WARNINGS})
target_link_libraries(numberball_web PRIVATE app)
set_target_properties(numberball_web PROPERTIES OUTPUT_NAME numberball SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${NB_SITE_DIR})

# Everything under content/ is packed, with the two fonts content names as "system:" fonts.
file(GLOB_RECURSE NB_CONTENT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)

# The fonts cut down to the characters the game can show (Latin letters, punctuation, and whatever the
# content's own text holds), without hinting, which the game's rasteriser does not use: a twentieth of
# their size in the first download. fontTools' subsetter, from Debian (scripts/web.sh installs it).
if(NOT NB_WEB_PYTHON)
  set(NB_WEB_PYTHON /usr/bin/python3)
endif()
file(GLOB_RECURSE NB_CONTENT_TEXT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.json)
set(NB_FONT_DIR ${CMAKE_BINARY_DIR}/fonts)
set(NB_FONT_TEXT ${NB_FONT_DIR}/content-text.txt)
set(NB_FONT_FILES ${NB_FONT_DIR}/DejaVuSans.ttf ${NB_FONT_DIR}/DejaVuSans-Bold.ttf)
set(NB_FONT_UNICODES "U+0020-007E,U+00A0-00FF,U+0152-0153,U+0160-0161,U+0178,U+017D-017E,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193,U+2212")
set(NB_FONT_COMMANDS COMMAND ${CMAKE_COMMAND} -E make_directory ${NB_FONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E cat ${NB_CONTENT_TEXT} > ${NB_FONT_TEXT})
foreach(font DejaVuSans DejaVuSans-Bold)
  list(APPEND NB_FONT_COMMANDS COMMAND ${NB_WEB_PYTHON} -m fontTools.subset ${NB_WEB_FONTS}/${font}.ttf
    --output-file=${NB_FONT_DIR}/${font}.ttf --unicodes=${NB_FONT_UNICODES} --text-file=${NB_FONT_TEXT}
    --layout-features=kern --no-hinting --desubroutinize)
endforeach()
add_custom_command(OUTPUT ${NB_FONT_FILES} ${NB_FONT_COMMANDS}
  DEPENDS ${NB_WEB_FONTS}/DejaVuSans.ttf ${NB_WEB_FONTS}/DejaVuSans-Bold.ttf ${NB_CONTENT_TEXT}
  COMMENT "Cutting the fonts down to the game's characters")
add_custom_target(numberball_fonts DEPENDS ${NB_FONT_FILES})
add_dependencies(numberball_web numberball_fonts)
set_property(TARGET numberball_web PROPERTY LINK_DEPENDS ${NB_CONTENT_FILES} ${NB_FONT_FILES}
  ${CMAKE_SOURCE_DIR}/web/library_numberball.js)

target_link_options(numberball_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=[_main,_nb_state_json,_nb_flush_settings]
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,UTF8ToString]
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_numberball.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--exclude-file *.md"
  "SHELL:--preload-file ${NB_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${NB_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")

# The home-screen icons, drawn from the game's coin by a small tool that runs under Node at build time.
add_executable(numberball_make_icons web/tools/MakeIcons.cpp)
target_link_libraries(numberball_make_icons PRIVATE PkgConfig::STB)
target_link_options(numberball_make_icons PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
  -sWASM_ASYNC_COMPILATION=0)  # compiled at once from the file: Node has no fetch() for files
set_target_properties(numberball_make_icons PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(NB_ICONS ${NB_SITE_DIR}/icon-192.png ${NB_SITE_DIR}/icon-512.png ${NB_SITE_DIR}/icon-maskable-512.png)
add_custom_command(OUTPUT ${NB_ICONS}
  COMMAND node $<TARGET_FILE:numberball_make_icons> ${CMAKE_SOURCE_DIR}/content/sprites/coin.png ${NB_SITE_DIR}
  DEPENDS numberball_make_icons ${CMAKE_SOURCE_DIR}/content/sprites/coin.png
  VERBATIM)

# The page (with the download sizes for its progress bar), the web app manifest and the service worker,
# all stamped with a hash of what they serve.
add_custom_target(numberball_site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${NB_SITE_DIR} -DWEB=${CMAKE_SOURCE_DIR}/web
          -P ${CMAKE_SOURCE_DIR}/web/MakeSite.cmake
  DEPENDS numberball_web ${NB_ICONS} ${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_SOURCE_DIR}/web/sw.js
          ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/MakeSite.cmake
  VERBATIM)

# Most of a file's compile time here is parsing the same big headers; precompile them once. Through
# ccache, scripts/web.sh turns this off: a precompiled header holds the paths of its clone, so no other
# clone could be served the units that use it.
option(NB_WEB_PCH "Precompile the big headers of the browser build" ON)
if(NB_WEB_PCH)
set(NB_WEB_PCH_HEADERS <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/quaternion.hpp> <glm/gtc/matrix_transform.hpp>
  <string> <string_view> <vector> <map> <unordered_map> <memory> <functional> <optional> <variant>
  <algorithm> <filesystem> <coroutine>)
target_precompile_headers(platform PRIVATE ${NB_WEB_PCH_HEADERS})
target_precompile_headers(game REUSE_FROM platform)
endif()
