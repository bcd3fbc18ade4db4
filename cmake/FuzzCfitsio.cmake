# cfitsio compiled from Debian's source for the fuzzing build, with the fuzzer's coverage and
# the sanitizers like everything else: the system library is a black box to libFuzzer, which
# then cannot steer into the FITS parser, and its reports would name no line there. The C
# library only (the Fortran wrappers are not used); defines Cfitsio::Cfitsio.

set(source "${SPARVEL_FUZZ_CFITSIO_SOURCE}")
if(NOT EXISTS "${source}/fitsio.h" OR NOT EXISTS "${source}/fitscore.c")
  message(FATAL_ERROR "SPARVEL_FUZZ_CFITSIO_SOURCE (${source}) holds no cfitsio source")
endif()
find_package(ZLIB REQUIRED)
set(files buffers.c cfileio.c checksum.c drvrfile.c drvrmem.c drvrnet.c drvrsmem.c editcol.c
  edithdu.c eval_f.c eval_l.c eval_y.c fits_hcompress.c fits_hdecompress.c fitscore.c getcol.c
  getcolb.c getcold.c getcole.c getcoli.c getcolj.c getcolk.c getcoll.c getcols.c getcolsb.c
  getcolui.c getcoluj.c getcoluk.c getkey.c group.c grparser.c histo.c imcompress.c iraffits.c
  modkey.c pliocomp.c putcol.c putcolb.c putcold.c putcole.c putcoli.c putcolj.c putcolk.c
  putcoll.c putcols.c putcolsb.c putcolu.c putcolui.c putcoluj.c putcoluk.c putkey.c quantize.c
  region.c ricecomp.c scalnull.c simplerng.c swapproc.c wcssub.c wcsutil.c zcompress.c
  zuncompress.c)
list(TRANSFORM files PREPEND "${source}/")
enable_language(C)
add_library(sparvel_fuzz_cfitsio STATIC ${files})
target_include_directories(sparvel_fuzz_cfitsio SYSTEM PUBLIC "${source}")
target_compile_definitions(sparvel_fuzz_cfitsio PRIVATE HAVE_UNISTD_H HAVE_FTRUNCATE)
# Its own warnings are not ours to mend, nor its arithmetic: the sizes it works out from a
# hostile header overflow (fitscore.c, the next HDU's start), which the reader's own checks then
# refuse. AddressSanitizer stays on: a bad read or write in it is still found.
target_compile_options(sparvel_fuzz_cfitsio PRIVATE -w -fno-sanitize=undefined)
target_link_libraries(sparvel_fuzz_cfitsio PUBLIC ZLIB::ZLIB m)
add_library(Cfitsio::Cfitsio ALIAS sparvel_fuzz_cfitsio)
