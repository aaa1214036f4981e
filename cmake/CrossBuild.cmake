# What a build for another machine (the browser, aarch64) takes from the build machine:
# the header-only libraries (glm, nlohmann's JSON, stb), reached through links in the prefix's
# include folder and never through the host's /usr/include, and the assets a native build of
# tools/assetgen generated (scripts/web.sh and scripts/determinism.sh build them first).

find_path(DUOHOP_WEB_HEADERS glm/vec3.hpp REQUIRED)
include_directories(SYSTEM ${DUOHOP_WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)

set(DUOHOP_HOST_ASSETS "" CACHE PATH "assets written by a native build of tools/assetgen")
function(duohop_host_assets)
  if(NOT EXISTS "${DUOHOP_HOST_ASSETS}/.stamp")
    message(FATAL_ERROR "DUOHOP_HOST_ASSETS (${DUOHOP_HOST_ASSETS}) holds no generated assets; "
                        "a native build makes them (cmake --build BUILD --target duohop_assets)")
  endif()
  set(DUOHOP_ASSET_DIR ${DUOHOP_HOST_ASSETS} CACHE INTERNAL "generated assets")
  add_custom_target(duohop_assets)
endfunction()
