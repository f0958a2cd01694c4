# The release packages: a Debian package of the installed files (the program, its desktop entry that
# declares the tarvik scheme, the icons), and the signed self-contained executable with its manifest.
#   cmake --preset release -DTARVIK_UPDATE_PUBKEY=... -DTARVIK_RELEASE_SECRET_KEY=~/.minisign/minisign.key
#   cmake --build --preset release --target release_packages      -> build/release/packages/
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik-companion)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_CONTACT "${TARVIK_CONTACT_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Path of Exile 2 overlay: item appraisal, waystone checks, stash sweep, loot-filter sync")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvik Companion appraises the item under the mouse on Ctrl+D (yellow rares and uniques), checks waystones for dangerous modifiers, triages the dump tab and writes the chosen build's loot filter and .build file into the game's folder in one click.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvik <${TARVIK_CONTACT_ADDRESS}>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVIK_DATA_SITE_URL}/poe2")
# The shared libraries the program links (GTK, WebKitGTK, libcurl, libsodium, X11, ...), read from the
# executable by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# HTTPS (the feeds, Trade2, the updater) needs the certificate authorities.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
# The offer's sparkle and other emoji in the page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)

if(TARVIK_RELEASE)
  set(TARVIK_RELEASE_SECRET_KEY "$ENV{HOME}/.minisign/minisign.key" CACHE FILEPATH "The maker's minisign secret key (signs the release)")
  set(TARVIK_RELEASE_DOWNLOAD_URL "${TARVIK_DATA_SITE_URL}/poe2/downloads" CACHE STRING "Where the signed executable is published")
  set(TARVIK_RELEASE_NOTES "" CACHE STRING "Release notes written into the manifest")
  find_program(TARVIK_PYTHON3_PACKAGING python3 REQUIRED)
  add_custom_target(release_packages
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    COMMAND ${TARVIK_PYTHON3_PACKAGING} ${CMAKE_SOURCE_DIR}/scripts/sign_release.py
            --exe $<TARGET_FILE:tarvik-companion> --version ${PROJECT_VERSION} --out ${CMAKE_BINARY_DIR}/packages
            --base-url ${TARVIK_RELEASE_DOWNLOAD_URL} --secret-key ${TARVIK_RELEASE_SECRET_KEY}
            --pubkey ${TARVIK_UPDATE_PUBKEY} "--notes=${TARVIK_RELEASE_NOTES}"
    DEPENDS tarvik-companion
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL
    COMMENT "Packaging: the Debian package, then the signed executable and its manifest (minisign asks for the key's password)"
    VERBATIM)
endif()
