# The game's library in the APK. SDL's Java glue loads libSDL2.so and then libmain.so, whose
# JNI_OnLoad registers our activity's native methods, and calls SDL_main on SDL's own thread.
# Both entry points are sources of this library, not of a static one, so the linker keeps them.
add_library(main SHARED ${DUOHOP_ANDROID_ENTRY_SRC})
target_link_libraries(main PRIVATE duohop_game platform_app_sdl platform_services_jni PkgConfig::SDL2)
target_link_options(main PRIVATE -Wl,--no-undefined)
