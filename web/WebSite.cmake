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
set(NB_FONT_FILES ${NB_WEB_FONTS}/DejaVuSans.ttf ${NB_WEB_FONTS}/DejaVuSans-Bold.ttf)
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
  "SHELL:--preload-file ${NB_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${NB_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")

# The page (with the download sizes for its progress bar) and compressed copies of every file.
add_custom_target(numberball_site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${NB_SITE_DIR} -DSHELL=${CMAKE_SOURCE_DIR}/web/shell.html
          -P ${CMAKE_SOURCE_DIR}/web/MakeSite.cmake
  DEPENDS numberball_web ${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_SOURCE_DIR}/web/MakeSite.cmake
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
