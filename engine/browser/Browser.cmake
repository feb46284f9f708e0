# The browser build (emcmake cmake ...): the same engine and game sources as the desktop, with
# the browser front end in place of the desktop loop. Included from the top-level CMakeLists.txt
# when the compiler is Emscripten; `make web` drives it (see the Makefile).
#
# Libraries: SDL2 and Bullet are built for WebAssembly from Debian's source packages into
# TIDEMAW_WEB_PREFIX (the toolchain's own ports download at build time, which this project
# never does); nlohmann-json, glm and stb are header-only and are taken from the host's Debian
# packages through a folder of links (TIDEMAW_WEB_HOSTINC) so the host's C library headers
# never mix with the toolchain's.

set(TIDEMAW_WEB_PREFIX "" CACHE PATH "SDL2 and Bullet built for the browser")
set(TIDEMAW_WEB_HOSTINC "" CACHE PATH "links to the host's header-only libraries")
if(NOT TIDEMAW_WEB_PREFIX OR NOT TIDEMAW_WEB_HOSTINC)
  message(FATAL_ERROR "the browser build needs TIDEMAW_WEB_PREFIX and TIDEMAW_WEB_HOSTINC (run it through `make web`)")
endif()

set(TIDEMAW_DEVELOPMENT OFF)
add_compile_options(-Wall -Wno-unused-parameter -ffp-contract=off -fexceptions)
add_link_options(-fexceptions)

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS
  engine/core/*.cpp engine/platform/*.cpp
  engine/physics/*.cpp engine/anim/*.cpp engine/audio/*.cpp engine/ui/*.cpp engine/model/*.cpp
  engine/view/*.cpp engine/render/*.cpp engine/browser/*.cpp
  game/*.cpp app/sample/*.cpp)
list(APPEND WEB_SOURCES app/browser_main.cpp)
# Downloads go through the browser's fetch (engine/browser/WebFetch.cpp), not libcurl.
list(FILTER WEB_SOURCES EXCLUDE REGEX "/engine/platform/WebCurl\\.cpp$")
list(APPEND WEB_SOURCES
  engine/desktop/Bindings.cpp engine/desktop/InputMapper.cpp engine/desktop/Settings.cpp
  engine/desktop/GlWindow.cpp engine/desktop/DesktopModule.cpp engine/desktop/SettingsBridge.cpp)

add_executable(tidemaw ${WEB_SOURCES})
set_target_properties(tidemaw PROPERTIES OUTPUT_NAME tidemaw SUFFIX ".js")
target_include_directories(tidemaw PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/engine/browser/compat ${TIDEMAW_WEB_HOSTINC}
  ${TIDEMAW_WEB_PREFIX}/include ${TIDEMAW_WEB_PREFIX}/include/SDL2 ${TIDEMAW_WEB_PREFIX}/include/bullet)
target_compile_definitions(tidemaw PRIVATE GLM_FORCE_XYZW_ONLY TIDEMAW_VERSION="${PROJECT_VERSION}"
  TIDEMAW_DEVELOPMENT=0 TIDEMAW_BROWSER=1)
target_link_libraries(tidemaw PRIVATE
  ${TIDEMAW_WEB_PREFIX}/lib/libSDL2.a
  ${TIDEMAW_WEB_PREFIX}/lib/libBulletDynamics.a ${TIDEMAW_WEB_PREFIX}/lib/libBulletCollision.a
  ${TIDEMAW_WEB_PREFIX}/lib/libLinearMath.a
  ${TIDEMAW_WEB_PREFIX}/lib/libz.a)

# Content, the font and nothing else go into one data file, fetched with progress by the page.
set(WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(tidemaw PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js -lopenal
  -sEXPORTED_FUNCTIONS=_main,_tidemaw_start,_tidemaw_state,_tidemaw_object,_tidemaw_ui_rect
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sENVIRONMENT=web
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${WEB_FONT}@${WEB_FONT}")
set_property(TARGET tidemaw APPEND PROPERTY LINK_DEPENDS ${WEB_FONT})

# The page: our own shell beside the script, wasm and data file.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/engine/browser/tidemaw.html ${CMAKE_BINARY_DIR}/tidemaw.html COPYONLY)
