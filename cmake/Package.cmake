# The Debian package, made by CPack (scripts/package). Its run-time dependencies are those
# dpkg-shlibdeps finds in the programs plus the packages of scripts/packages.txt that are only
# loaded at run time (listed there from "# run time" to the next comment line).
file(STRINGS "${CMAKE_SOURCE_DIR}/scripts/packages.txt" _package_lines)
set(_in_run_time OFF)
set(_run_time_packages)
foreach(line IN LISTS _package_lines)
  if(line MATCHES "^#")
    string(FIND "${line}" "# run time" _at)
    if(_at EQUAL 0)
      set(_in_run_time ON)
    else()
      set(_in_run_time OFF)
    endif()
  elseif(_in_run_time AND line MATCHES "^[ \t]*([^ \t#]+)")
    list(APPEND _run_time_packages "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(JOIN _run_time_packages ", " _run_time_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME imagesaver)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "imagesaver developers <imagesaver@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture-slideshow screen saver with transitions and music")
set(CPACK_PACKAGE_DESCRIPTION
"imagesaver shows a saver's pictures full screen, one after another, each
entering with one of 127 transition effects, with captions and background
music. It runs as an XScreenSaver display mode; imagesaver-maker and
imagesaver-tool make savers from your own photos and music.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_INSTALL_FULL_LIBDIR}/imagesaver")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_run_time_depends}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_STRIP_FILES ON)
# Directories owned by the system are not the package's to create with other permissions.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian asks every package for its copyright file and a compressed changelog.
set(_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/imagesaver")
set(_changelog "${CMAKE_BINARY_DIR}/changelog.gz")
configure_file("${CMAKE_SOURCE_DIR}/packaging/changelog.in" "${CMAKE_BINARY_DIR}/changelog" @ONLY)
add_custom_command(OUTPUT "${_changelog}"
  COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/changelog" > "${_changelog}"
  DEPENDS "${CMAKE_BINARY_DIR}/changelog")
add_custom_target(package_changelog ALL DEPENDS "${_changelog}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${_changelog}" DESTINATION "${_doc_dir}")

include(CPack)
