# The codecs of compressed XISF data blocks: zlib, LZ4 and Zstandard through pkg-config
# (Debian's zlib1g-dev, liblz4-dev, libzstd-dev), else by header and library. Each found
# codec adds SPARVEL_HAVE_<CODEC> and its library to TARGET; a missing one leaves that
# compression unread, with a reason, and --version says so.

function(sparvel_xisf_codec target name module header library)
  string(TOUPPER "${name}" upper)
  if(PkgConfig_FOUND)
    pkg_check_modules(XISF_${upper} QUIET IMPORTED_TARGET ${module})
  endif()
  if(TARGET PkgConfig::XISF_${upper})
    target_link_libraries(${target} PRIVATE PkgConfig::XISF_${upper})
  else()
    find_path(XISF_${upper}_INCLUDE_DIR ${header})
    find_library(XISF_${upper}_LIBRARY ${library})
    if(NOT XISF_${upper}_INCLUDE_DIR OR NOT XISF_${upper}_LIBRARY)
      message(WARNING "${name} (${module}) not found: ${name}-compressed XISF files are not read")
      sparvel_feature(focus "${name}-compressed XISF" FALSE "built without ${name}")
      return()
    endif()
    target_include_directories(${target} PRIVATE ${XISF_${upper}_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE ${XISF_${upper}_LIBRARY})
  endif()
  target_compile_definitions(${target} PRIVATE SPARVEL_HAVE_${upper}=1)
  sparvel_feature(focus "${name}-compressed XISF" TRUE "")
endfunction()

find_package(PkgConfig QUIET)
