# cfitsio, the astronomers' library for FITS files: through pkg-config where there is one
# (Debian's libcfitsio-dev), else by its header and library. Defines the target Cfitsio::Cfitsio
# when found.

if(SPARVEL_FUZZ AND SPARVEL_FUZZ_CFITSIO_SOURCE)
  include(${CMAKE_CURRENT_LIST_DIR}/FuzzCfitsio.cmake)
  return()
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CFITSIO QUIET IMPORTED_TARGET cfitsio)
endif()

if(TARGET PkgConfig::CFITSIO)
  add_library(Cfitsio::Cfitsio ALIAS PkgConfig::CFITSIO)
else()
  find_path(CFITSIO_INCLUDE_DIR fitsio.h PATH_SUFFIXES cfitsio)
  find_library(CFITSIO_LIBRARY cfitsio)
  if(CFITSIO_INCLUDE_DIR AND CFITSIO_LIBRARY)
    add_library(Cfitsio::Cfitsio UNKNOWN IMPORTED)
    set_target_properties(Cfitsio::Cfitsio PROPERTIES
      IMPORTED_LOCATION ${CFITSIO_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${CFITSIO_INCLUDE_DIR})
  endif()
endif()
