# The libraries of an Android build, compiled from their own sources for the ABI being built
# (Gradle runs this project once per ABI). They get the target names that pkg-config gives the
# desktop build, so the rest of the project builds the same way on both.
#
# Each setting is a folder on the building machine (docs/android.md says how to get them):
#   DUOHOP_SDL2_SOURCE        SDL's own source release 2.26.5 (its android-project/ holds the
#                             Java glue that Gradle compiles into the app)
#   DUOHOP_BULLET_SOURCE      Bullet 3.24
#   DUOHOP_SQLITE_SOURCE      the SQLite 3.40.1 amalgamation (sqlite3.c, sqlite3.h)
#   DUOHOP_ANDROID_HEADERS    a folder with the header-only libraries: glm/, nlohmann/, stb/
foreach(setting DUOHOP_SDL2_SOURCE DUOHOP_BULLET_SOURCE DUOHOP_SQLITE_SOURCE DUOHOP_ANDROID_HEADERS)
  set(${setting} "" CACHE PATH "see cmake/AndroidDeps.cmake")
  if(NOT IS_DIRECTORY "${${setting}}")
    message(FATAL_ERROR "${setting} is not a folder (\"${${setting}}\"): see docs/android.md")
  endif()
endforeach()
if(NOT EXISTS "${DUOHOP_SDL2_SOURCE}/android-project/app/src/main/java/org/libsdl/app/SDLActivity.java")
  message(FATAL_ERROR "${DUOHOP_SDL2_SOURCE} has no android-project/: take SDL's own source "
                      "release, not a distribution's source package (docs/android.md)")
endif()

enable_language(C)  # SDL and SQLite are C

# The libraries' own options: only what the game uses, nothing downloaded, no tests or samples.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
# SDL2 is the one shared library besides the game's: SDL's Java glue loads libSDL2.so itself.
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DUOHOP_SDL2_SOURCE} ${CMAKE_BINARY_DIR}/deps/SDL2 EXCLUDE_FROM_ALL)

# Bullet in single precision, as Debian's libbullet-dev that the desktop build links.
foreach(opt BUILD_BULLET2_DEMOS BUILD_CPU_DEMOS BUILD_OPENGL3_DEMOS BUILD_EXTRAS BUILD_UNIT_TESTS
            BUILD_PYBULLET BUILD_ENET BUILD_CLSOCKET BUILD_BULLET3 INSTALL_LIBS
            USE_DOUBLE_PRECISION USE_GRAPHICAL_BENCHMARK)
  set(${opt} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${DUOHOP_BULLET_SOURCE} ${CMAKE_BINARY_DIR}/deps/bullet EXCLUDE_FROM_ALL)

add_library(duohop_sqlite3 STATIC ${DUOHOP_SQLITE_SOURCE}/sqlite3.c)
target_include_directories(duohop_sqlite3 PUBLIC ${DUOHOP_SQLITE_SOURCE})
target_compile_definitions(duohop_sqlite3 PRIVATE SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION)
# Compiler warnings of a library that is not ours are not ours to fix.
target_compile_options(duohop_sqlite3 PRIVATE -w)

# The names the desktop build gets from pkg-config.
function(duohop_android_target name)
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  cmake_parse_arguments(arg "" "" "LIBS;INCLUDES" ${ARGN})
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}"
    INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}")
endfunction()
find_library(DUOHOP_GLES3 GLESv3 REQUIRED)
find_library(DUOHOP_EGL EGL REQUIRED)
duohop_android_target(SDL2 LIBS SDL2)
duohop_android_target(GLES LIBS ${DUOHOP_GLES3} ${DUOHOP_EGL})
duohop_android_target(ZLIB LIBS z)  # the NDK's own zlib
duohop_android_target(BULLET LIBS BulletDynamics BulletCollision LinearMath
                      INCLUDES ${DUOHOP_BULLET_SOURCE}/src)
duohop_android_target(SQLITE LIBS duohop_sqlite3)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${DUOHOP_ANDROID_HEADERS})
# glm/ and stb/ are found from here; the PNG and Ogg Vorbis decoders and the text rasteriser
# include stb's headers by their own names.
include_directories(SYSTEM ${DUOHOP_ANDROID_HEADERS})
set(DUOHOP_STB_INCLUDE ${DUOHOP_ANDROID_HEADERS}/stb)
