# The browser build (emscripten): single-threaded, C++ exceptions as wasm exceptions (a plain
# throw would abort), WebGL 2, the generated assets and the font packed beside the program.
# scripts/web.sh configures it with the libraries it built from Debian's sources.

add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)

set(DUOHOP_WEB_OUT ${CMAKE_BINARY_DIR}/page CACHE PATH "where the page is written")
set(DUOHOP_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    CACHE FILEPATH "TrueType font packed with the page, at the same path")
# The file packed in its place: scripts/web.sh gives a subset of it, of the glyphs the game draws.
set(DUOHOP_WEB_FONT_FILE ${DUOHOP_WEB_FONT} CACHE FILEPATH "the font file packed as DUOHOP_WEB_FONT")
set(DUOHOP_WEB_SRC ${CMAKE_CURRENT_LIST_DIR}/../platform/app/web)

# Settings whose values carry `$` go through files, out of reach of make and the shell. SDL2's
# audio resumes the browser's audio context on the first tap or key with autoResumeAudioContext.
file(WRITE ${CMAKE_BINARY_DIR}/web-library-funcs.json
     "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

function(duohop_web_page target)
  target_compile_definitions(${target} PRIVATE DUOHOP_DEFAULT_ASSETS="/assets"
    DUOHOP_VERSION="${PROJECT_VERSION}")
  set_target_properties(${target} PROPERTIES SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${DUOHOP_WEB_OUT}
    LINK_DEPENDS "${DUOHOP_ASSET_DIR}/.stamp;${DUOHOP_WEB_SRC}/preload.js;${DUOHOP_WEB_SRC}/page_services.js;${DUOHOP_WEB_FONT_FILE}")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=[_main]
    -sEXPORTED_RUNTIME_METHODS=['ccall','FS']
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-funcs.json
    "SHELL:--pre-js ${DUOHOP_WEB_SRC}/preload.js"
    "SHELL:--js-library ${DUOHOP_WEB_SRC}/page_services.js"
    "SHELL:--preload-file ${DUOHOP_ASSET_DIR}@/assets"
    # The desktops' icons: the page's are files of their own, named by its manifest.
    "SHELL:--exclude-file ${DUOHOP_ASSET_DIR}/Icons"
    "SHELL:--preload-file ${DUOHOP_WEB_FONT_FILE}@${DUOHOP_WEB_FONT}")
  configure_file(${DUOHOP_WEB_SRC}/index.html.in ${DUOHOP_WEB_OUT}/index.html @ONLY)
  configure_file(${DUOHOP_WEB_SRC}/duohop.webmanifest.in ${DUOHOP_WEB_OUT}/duohop.webmanifest @ONLY)
  foreach(size 192 512)
    configure_file(${DUOHOP_ASSET_DIR}/Icons/duohop_${size}.png ${DUOHOP_WEB_OUT}/icon-${size}.png COPYONLY)
  endforeach()
endfunction()

# The headless game for node (the cross-target determinism check): the program reads the
# machine's own files (replays, assets, outputs) through NODERAWFS.
function(duohop_node_program target)
  target_compile_definitions(${target} PRIVATE DUOHOP_VERSION="${PROJECT_VERSION}")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sEXIT_RUNTIME=1 -sTOTAL_STACK=1MB)
endfunction()
