# libindi, the INDI client and driver libraries (Debian's libindi-dev). Defines Indi::Client
# and, when the driver library is there too, Indi::Driver.

find_path(INDI_INCLUDE_DIR baseclient.h PATH_SUFFIXES libindi)
find_library(INDI_CLIENT_LIBRARY indiclient)
find_library(INDI_DRIVER_LIBRARY indidriver)
find_package(Threads)

if(INDI_INCLUDE_DIR AND INDI_CLIENT_LIBRARY AND Threads_FOUND)
  add_library(Indi::Client UNKNOWN IMPORTED)
  set_target_properties(Indi::Client PROPERTIES
    IMPORTED_LOCATION ${INDI_CLIENT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${INDI_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES Threads::Threads)
  if(INDI_DRIVER_LIBRARY)
    add_library(Indi::Driver UNKNOWN IMPORTED)
    set_target_properties(Indi::Driver PROPERTIES
      IMPORTED_LOCATION ${INDI_DRIVER_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${INDI_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES Threads::Threads)
  endif()
endif()
