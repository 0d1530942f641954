# The Debian package, made by CPack (scripts/package). Its Depends are the libraries
# dpkg-shlibdeps finds in the programs plus what scripts/packages.txt lists for every run under
# "# Depends of the Debian package"; its Recommends those listed under "# Recommends of the
# Debian package". Each list reaches to the next comment line; a line may name alternatives
# ("a | b"), of which scripts/setup installs the first. A section's header is one line.
file(STRINGS "${CMAKE_SOURCE_DIR}/scripts/packages.txt" _package_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/scripts/packages.txt")
set(_field)
set(_package_Depends)
set(_package_Recommends)
foreach(line IN LISTS _package_lines)
  if(line MATCHES "^# (Depends|Recommends) of the Debian package")
    set(_field ${CMAKE_MATCH_1})
  elseif(line MATCHES "^#")
    set(_field)
  elseif(_field AND line MATCHES "^[ \t]*([^#]*[^# \t])")
    list(APPEND _package_${_field} "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(JOIN _package_Depends ", " _run_time_depends)
list(JOIN _package_Recommends ", " _run_time_recommends)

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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${_run_time_recommends}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_STRIP_FILES ON)
# On purge the postrm removes what the installed tool wrote as root outside the package's files.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/packaging/postrm")
# Directories owned by the system are not the package's to create with other permissions.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian asks every package for its copyright file and a compressed changelog.
set(_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/imagesaver")
set(_changelog "${CMAKE_BINARY_DIR}/changelog.gz")
# The changelog is made from NEWS (read by the top CMakeLists.txt).
add_custom_command(OUTPUT "${_changelog}"
  COMMAND "${CMAKE_SOURCE_DIR}/packaging/news-to-changelog" "${CMAKE_SOURCE_DIR}/NEWS"
          "${CPACK_PACKAGE_CONTACT}" "${CMAKE_BINARY_DIR}/changelog"
  COMMAND gzip -9nf "${CMAKE_BINARY_DIR}/changelog"
  DEPENDS "${CMAKE_SOURCE_DIR}/NEWS" "${CMAKE_SOURCE_DIR}/packaging/news-to-changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS "${_changelog}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${_changelog}"
        "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/NEWS" DESTINATION "${_doc_dir}")

include(CPack)
