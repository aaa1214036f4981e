# The JNI bridge (platform/services/jni/): the only sources that include <jni.h>. On Android the
# NDK's sysroot provides the header; on the desktop the JDK does, so the bridge is built here too
# and tested in a real JVM (tests/platform/services/jni/).
set(DUOHOP_JNI_SRC
  platform/services/jni/ActivityNatives.cpp
  platform/services/jni/AndroidActivity.cpp
  platform/services/jni/AndroidGamesServices.cpp
  platform/services/jni/AndroidServices.cpp
  platform/services/jni/JniBridge.cpp)
list(TRANSFORM DUOHOP_JNI_SRC PREPEND ${PROJECT_SOURCE_DIR}/)
add_library(duohop_jni STATIC ${DUOHOP_JNI_SRC})
target_link_libraries(duohop_jni PUBLIC duohop_platform)

if(ANDROID)
  find_library(DUOHOP_ANDROID_LOG log REQUIRED)
  target_link_libraries(duohop_jni PRIVATE ${DUOHOP_ANDROID_LOG})
else()
  # The JDK that javac belongs to (javac is usually a chain of links into it).
  find_package(Java 11 REQUIRED COMPONENTS Development)
  get_filename_component(duohop_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
  get_filename_component(DUOHOP_JDK_HOME "${duohop_javac}/../.." ABSOLUTE)
  set(DUOHOP_JDK_HOME ${DUOHOP_JDK_HOME} CACHE INTERNAL "JDK of the JNI bridge's tests")
  find_path(DUOHOP_JNI_INCLUDE jni.h HINTS ${DUOHOP_JDK_HOME}/include NO_DEFAULT_PATH REQUIRED)
  find_path(DUOHOP_JNI_MD_INCLUDE jni_md.h
            HINTS ${DUOHOP_JNI_INCLUDE}/linux ${DUOHOP_JNI_INCLUDE}/darwin NO_DEFAULT_PATH REQUIRED)
  target_include_directories(duohop_jni SYSTEM PUBLIC ${DUOHOP_JNI_INCLUDE} ${DUOHOP_JNI_MD_INCLUDE})
endif()
