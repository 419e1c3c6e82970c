# `cpack -G DEB` in a build folder: a Debian package of what `cmake --install`
# puts under /usr, with the dependencies dpkg-shlibdeps finds in the programs,
# stripped programs, and the files Debian's policy asks of every package
# (cmake/DebianFiles.cmake adds them to the staged tree).
set(QM_PACKAGE_MAINTAINER "The Quillmere developers <maintainers@quillmere.example>" CACHE STRING
    "The package's Maintainer field: a name and an e-mail address")

set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_CONTACT "${QM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "glossary editor that publishes framed Shift_JIS web sites")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillmere is a glossary editor for Japanese authors of web pages. Every term
has a name, a kana reading, a Latin spelling, an explanation and related
terms, filed into 37 index categories. The glossary is published as a framed
Shift_JIS web site, or as a modern UTF-8 HTML5 site. The command-line tool
quillmere-cli checks, imports, exports, searches and publishes glossaries
without the window.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins are loaded at run time, so dpkg-shlibdeps cannot see
# them; the readings' dictionary and the browser are used where present.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unidic-mecab | mecab-ipadic-utf8, fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(QM_PACKAGE_DATE "${QM_RELEASE_DATE}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake.in" "${PROJECT_BINARY_DIR}/QuillmereCPackProject.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/QuillmereCPackProject.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/QuillmereDebianFiles.cmake")
configure_file("${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake.in" "${PROJECT_BINARY_DIR}/QuillmereDebianFiles.cmake" @ONLY)

include(CPack)
