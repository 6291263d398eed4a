# The web build (emscripten): the third-party libraries the native build finds
# on the system come from tools/web-deps' cache instead (Bullet and SQLite built
# to wasm; the header-only ones from the native packages), under the same target
# names, so that the modules link them exactly as natively. OpenAL, WebGL 2 and
# the browser's events are emscripten's own.

set(BLASTLINE_WEB_CACHE "${CMAKE_SOURCE_DIR}/.cache/web" CACHE PATH "tools/web-deps' cache folder")
if(NOT EXISTS "${BLASTLINE_WEB_CACHE}/lib/libBulletDynamics.a" OR NOT EXISTS "${BLASTLINE_WEB_CACHE}/lib/libsqlite3.a")
  message(FATAL_ERROR "the web libraries are missing from ${BLASTLINE_WEB_CACHE}: run tools/web-deps")
endif()
set(web_inc "${BLASTLINE_WEB_CACHE}/include")
set(web_lib "${BLASTLINE_WEB_CACHE}/lib")

# Exceptions carry the loaders' errors (a broken scene names its file and place):
# the engine's own wasm exceptions, which cost nothing until one is thrown
# (emscripten's JavaScript ones send every call that may throw through a JS stub).
set(BLASTLINE_WEB_FLAGS -fwasm-exceptions)
add_compile_options(${BLASTLINE_WEB_FLAGS})
# Its libc++ has coroutines only as <experimental/coroutine> (platform/time/coroutine.h),
# which its clang calls deprecated at every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(${BLASTLINE_WEB_FLAGS})

# Modules are linked whole (they register components from static
# initialisers); CMake knows no whole-archive form for emscripten's linker.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endforeach()

# Programs the build runs (the sound baker) run under node, on the host's files.
set(CMAKE_CROSSCOMPILING_EMULATOR "${NODE_JS_EXECUTABLE};--no-experimental-fetch")

function(web_interface name)
  cmake_parse_arguments(W "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(W_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${W_INCLUDES}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${W_INCLUDES}")
  endif()
  if(W_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${W_LIBS}")
  endif()
  if(W_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${W_DEFINES}")
  endif()
endfunction()

web_interface(glm::glm INCLUDES "${web_inc}/hdr")
web_interface(nlohmann_json::nlohmann_json INCLUDES "${web_inc}/hdr")
web_interface(CLI11::CLI11 INCLUDES "${web_inc}/hdr")
web_interface(Threads::Threads)
web_interface(SDL2::SDL2)
web_interface(PkgConfig::EPOXY)
web_interface(OpenAL::OpenAL LIBS -lopenal)
web_interface(SQLite::SQLite3 INCLUDES "${web_inc}" LIBS "${web_lib}/libsqlite3.a")
web_interface(PkgConfig::BULLET INCLUDES "${web_inc}/bullet"
              LIBS "${web_lib}/libBulletDynamics.a;${web_lib}/libBulletCollision.a;${web_lib}/libLinearMath.a")
# stb's implementations are compiled by platform/render/stb_web.cpp.
web_interface(stb INCLUDES "${web_inc}/hdr/stb")

# Nothing of the building machine goes into the program: source, library and
# system header paths (in assertions' file names) are written relative.
add_compile_options(-ffile-prefix-map=${BLASTLINE_WEB_CACHE}=webdeps -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=/usr/include=include)

# The web pages and node programs are made from the same objects (see blastline_web_targets).
# build-web/page/ gets what the compiler links for the page, build-web/fonts/ the
# cut fonts, and build-web/web/ the served folder made of them (tools/web_dist);
# the node program goes to build-web/node/, outside it.
function(blastline_web_targets)
  set(common -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB -sMAX_WEBGL_VERSION=2
             -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,callMain -O2)
  # The page: WebGL 2, html5 events, IndexedDB for the saves; its assets and fonts
  # come in blastline.data, unpacked by page.js.
  set_target_properties(blastline PROPERTIES SUFFIX ".js" OUTPUT_NAME blastline
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)
  target_link_options(blastline PRIVATE ${common} -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2
    -sFORCE_FILESYSTEM=1 -lidbfs.js -lhtml5 -lopenal)

  # The fonts, cut to the characters the game draws (and checked against its texts).
  set(font_dir /usr/share/fonts/truetype/dejavu)
  set(fonts ${font_dir}/DejaVuSans.ttf ${font_dir}/DejaVuSans-Bold.ttf)
  set(cut_fonts ${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf ${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf)
  file(GLOB_RECURSE web_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.json
       ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/game/*.h)
  add_custom_command(OUTPUT ${cut_fonts}
                     COMMAND ${CMAKE_SOURCE_DIR}/tools/font_subset ${CMAKE_BINARY_DIR}/fonts ${fonts}
                     DEPENDS ${CMAKE_SOURCE_DIR}/tools/font_subset ${CMAKE_SOURCE_DIR}/platform/render/font_glyphs.h
                             ${fonts} ${web_texts}
                     COMMENT "Cutting the fonts to the game's characters" VERBATIM)

  # The served folder.
  file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  file(GLOB web_page CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/*)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web/index.html
                     COMMAND ${CMAKE_SOURCE_DIR}/tools/web_dist ${CMAKE_BINARY_DIR}
                     DEPENDS blastline ${CMAKE_SOURCE_DIR}/tools/web_dist ${cut_fonts} ${web_assets} ${web_page}
                             ${CMAKE_SOURCE_DIR}/dist/icon-192.png ${CMAKE_SOURCE_DIR}/dist/icon-512.png
                     COMMENT "Making the served folder build-web/web" VERBATIM)
  add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/web/index.html)

  # Headless under node: the same program with the host's files (the data dir, the input script).
  add_executable(blastline_node ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_compile_options(blastline_node PRIVATE ${BLASTLINE_WARNINGS})
  target_compile_definitions(blastline_node PRIVATE BLASTLINE_HOST_ASSETS="${CMAKE_SOURCE_DIR}/assets")
  target_link_libraries(blastline_node PRIVATE ${BLASTLINE_LINK} CLI11::CLI11)
  target_link_options(blastline_node PRIVATE ${common} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -lhtml5 -lopenal)
  # ... and the host's baked sounds, as the desktop build reads its own (the baker runs under node).
  target_link_options(sound_bake PRIVATE ${common} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -lopenal)
  target_compile_definitions(sound_bake PRIVATE BLASTLINE_HOST_ASSETS="${CMAKE_SOURCE_DIR}/assets")
  target_compile_definitions(blastline_node PRIVATE BLASTLINE_HOST_SOUNDS="${CMAKE_BINARY_DIR}/sounds")
  add_dependencies(blastline_node baked_sounds)
  set_target_properties(blastline_node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
endfunction()
