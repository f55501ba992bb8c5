# The libraries of the browser build, as the same targets the desktop build finds on the system:
# SDL2 and Bullet compiled to wasm by scripts/web.sh, Debian's header-only libraries, and a stand-in for
# epoxy (WebGL 2 is OpenGL ES 3.0, so the GLES 3 headers are all the renderer needs).
foreach(var NB_WEB_SDL2 NB_WEB_BULLET NB_WEB_HEADERS)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set: build the browser version with scripts/web.sh")
  endif()
endforeach()

# The engine reports content errors by exception and carries on; the browser build keeps that.
add_compile_options(-fexceptions)
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/include/WebCompat.h")
# Coroutines come from std::experimental in this libc++ (web/include/coroutine); that is known.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

function(nb_web_library name)
  cmake_parse_arguments(A "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${A_LIBS}" INTERFACE_COMPILE_DEFINITIONS "${A_DEFINES}")
endfunction()

nb_web_library(SDL2::SDL2 INCLUDES ${NB_WEB_SDL2}/include ${NB_WEB_SDL2}/include/SDL2
  LIBS ${NB_WEB_SDL2}/lib/libSDL2.a)
nb_web_library(PkgConfig::BULLET INCLUDES ${NB_WEB_BULLET}/include
  LIBS ${NB_WEB_BULLET}/lib/libBulletDynamics.a ${NB_WEB_BULLET}/lib/libBulletCollision.a
  ${NB_WEB_BULLET}/lib/libLinearMath.a)
set(BULLET_INCLUDE_DIRS ${NB_WEB_BULLET}/include)
nb_web_library(PkgConfig::EPOXY INCLUDES ${CMAKE_CURRENT_LIST_DIR}/include)
nb_web_library(PkgConfig::STB INCLUDES ${NB_WEB_HEADERS}/stb ${NB_WEB_HEADERS})
nb_web_library(glm::glm INCLUDES ${NB_WEB_HEADERS})
nb_web_library(nlohmann_json::nlohmann_json INCLUDES ${NB_WEB_HEADERS})
nb_web_library(CLI11::CLI11 INCLUDES ${NB_WEB_HEADERS})
# tiny_gltf.h sits beside the other header-only libraries (scripts/web.sh links it there).
set(TINYGLTF_INCLUDE_DIR ${NB_WEB_HEADERS})
nb_web_library(Threads::Threads)
