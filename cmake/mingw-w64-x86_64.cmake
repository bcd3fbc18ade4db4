# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# that std::thread and std::mutex work as on Linux).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries only from the MinGW tree and the prefixes named in
# SPARVEL_MINGW_PREFIXES (the Qt and cfitsio built for Windows); programs such
# as moc from the host. Read from the environment so that CMake's test
# projects see the same roots.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
if(DEFINED ENV{SPARVEL_MINGW_PREFIXES})
  string(REPLACE ":" ";" _sparvel_prefixes "$ENV{SPARVEL_MINGW_PREFIXES}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_sparvel_prefixes})
  list(APPEND CMAKE_PREFIX_PATH ${_sparvel_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
