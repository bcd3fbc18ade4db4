# The Python module `sparvel` (pybind11): sparvel-focus's reading for numpy arrays and image
# files. Built where pybind11 and Python's headers are found; quietly left out where not, and
# --version says so.

option(SPARVEL_PYTHON "Build the Python module sparvel where pybind11 and Python are found" ON)

set(sparvel_python_missing "")
if(NOT SPARVEL_PYTHON)
  set(sparvel_python_missing "turned off")
elseif(NOT TARGET sparvel_reports)
  set(sparvel_python_missing "built without cfitsio")
elseif(WIN32 AND CMAKE_CROSSCOMPILING)
  # Debian has no Python for Windows to build against (docs/building.md).
  set(sparvel_python_missing "no Python for Windows in the cross-build")
elseif(SPARVEL_SANITIZE)
  # A sanitized extension only loads into a Python started with the sanitizer's runtime
  # preloaded, whose own leaks then fail every run.
  set(sparvel_python_missing "not with the sanitizers")
endif()

if(NOT sparvel_python_missing)
  # The system's Python, whose dist-packages the package fills, unless another is named; a
  # Python earlier on the PATH (pyenv, a virtual environment) would otherwise be found first.
  if(NOT DEFINED Python3_EXECUTABLE AND NOT CMAKE_CROSSCOMPILING AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python3 QUIET COMPONENTS Interpreter Development.Module)
  if(Python3_FOUND)
    find_package(pybind11 2.6 CONFIG QUIET)
  endif()
  if(NOT Python3_FOUND)
    set(sparvel_python_missing "built without Python's headers")
  elseif(NOT pybind11_FOUND)
    set(sparvel_python_missing "built without pybind11")
  endif()
endif()

if(sparvel_python_missing)
  if(SPARVEL_PYTHON AND NOT SPARVEL_SANITIZE)
    message(STATUS "Python module sparvel not built: ${sparvel_python_missing}")
  endif()
  sparvel_feature(both "the Python module sparvel" FALSE "${sparvel_python_missing}")
  return()
endif()

pybind11_add_module(sparvel MODULE
  src/python/ArrayArgument.cpp
  src/python/ArrayFrame.cpp
  src/python/FieldReads.cpp
  src/python/FrameReads.cpp
  src/python/ReadingObject.cpp
  src/python/ReadingResult.cpp
  src/python/ReadingSeries.cpp
  src/python/SparvelModule.cpp
)
target_link_libraries(sparvel PRIVATE sparvel_reports sparvel_autofocus)
# Python names a struct member "slots", which Qt would take for its keyword.
target_compile_definitions(sparvel PRIVATE SPARVEL_VERSION="${PROJECT_VERSION}" QT_NO_KEYWORDS)
# Beside its stub in a folder of its own, which the tests put on PYTHONPATH.
set(SPARVEL_PYTHON_MODULE_DIR ${PROJECT_BINARY_DIR}/python)
set_target_properties(sparvel PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${SPARVEL_PYTHON_MODULE_DIR})
configure_file(${PROJECT_SOURCE_DIR}/src/python/sparvel.pyi ${SPARVEL_PYTHON_MODULE_DIR}/sparvel.pyi
  COPYONLY)
sparvel_feature(both "the Python module sparvel" TRUE "")

# Where this Python looks for packages the system installs: Debian's dist-packages
# (lib/python3/dist-packages), elsewhere the prefix's site-packages.
execute_process(
  COMMAND ${Python3_EXECUTABLE} -c
    "import sysconfig; s = 'deb_system' if 'deb_system' in sysconfig.get_scheme_names() else None; print(sysconfig.get_path('platlib', s, vars={'base': '', 'platbase': ''}).lstrip('/'))"
  OUTPUT_VARIABLE sparvel_python_site OUTPUT_STRIP_TRAILING_WHITESPACE)
set(SPARVEL_PYTHON_INSTALL_DIR ${sparvel_python_site} CACHE STRING
  "Where the Python module goes, under the installation prefix")
