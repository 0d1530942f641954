# Debian's hardening for every build that is not a sanitizer or fuzz build: the flags
# dpkg-buildflags gives with all hardening features on (fortified functions, stack protector,
# read-only relocations bound at start-up, position-independent executables). Optimisation and
# debug information stay the build type's, source paths as they are. Fortify checks and
# AddressSanitizer's interceptors do not mix, so the sanitizer and fuzz builds go without.
include_guard(GLOBAL)
if(IMAGESAVER_SANITIZE OR IMAGESAVER_FUZZ)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (package dpkg-dev) is missing: the build is not hardened")
  return()
endif()

# Prints the flags of KIND (CPPFLAGS, CXXFLAGS, LDFLAGS ...) as a list into OUT.
function(_imagesaver_buildflags kind out)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${DPKG_BUILDFLAGS}" --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*)$")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

_imagesaver_buildflags(CPPFLAGS _cppflags)
_imagesaver_buildflags(CFLAGS _cflags)
_imagesaver_buildflags(CXXFLAGS _cxxflags)
_imagesaver_buildflags(LDFLAGS _ldflags)
add_compile_options(${_cppflags} "$<$<COMPILE_LANGUAGE:C>:${_cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${_cxxflags}>")
add_link_options(${_ldflags})
include(CheckPIESupported)
check_pie_supported()
