# cmake -DSOURCE_DIR=<repo> -DPLATFORM_SOURCES=<a|b|...> -DAPP_LINKS=<a|b|...> -P PlatformHeaders.cmake
# Fails when a source of the app outside its platform library (or the image
# module loaded on first use) includes a header of X11/XCB, D-Bus,
# PulseAudio, libsecret, GLib, giflib or libcurl, or one of the shared X11
# library's headers that bring XCB along; and when the app's own library
# links one of those libraries itself instead of through the platform
# library. The platform library's headers are checked too: the rest of the
# app includes them.
cmake_minimum_required(VERSION 3.25)
set(angled "xcb/|X11/|pulse/|libsecret/|glib|gio/|gobject/|dbus/|QDBus|QtDBus/|gif_lib\\.h|curl/")
set(quoted "platform/XConnection\\.h|platform/ShmSegment\\.h|platform/PixelFormat\\.h")
set(libraries "PkgConfig::XCB|PkgConfig::PULSE|PkgConfig::LIBSECRET|PkgConfig::IMG_GIF|PkgConfig::GIO|Qt6::DBus|CURL::|marvokel_(curl|pulse|libsecret)_headers")

string(REPLACE "|" ";" platform_sources "${PLATFORM_SOURCES}")
string(REPLACE "|" ";" app_links "${APP_LINKS}")

set(broken "")
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/main/app/*.h" "${SOURCE_DIR}/src/main/app/*.cpp")
foreach(source IN LISTS sources)
  if(source IN_LIST platform_sources)
    continue()
  endif()
  file(STRINGS "${source}" includes
    REGEX "^[ \t]*#[ \t]*include[ \t]*(<(${angled})|\"(${quoted})\")")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    string(APPEND broken "\n  ${shown}: ${line}")
  endforeach()
endforeach()
foreach(library IN LISTS app_links)
  if(library MATCHES "^(${libraries})")
    string(APPEND broken "\n  marvokel_app links ${library}")
  endif()
endforeach()
if(broken)
  message(FATAL_ERROR "the platform's libraries reached past the app's platform library:${broken}")
endif()
