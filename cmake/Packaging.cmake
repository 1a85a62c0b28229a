# The Debian package of the program (scripts/package runs CPack on a release build): what the
# install rules put under the prefix, with the shared libraries' packages found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Norvo)
set(CPACK_PACKAGE_CONTACT "Norvo <feedback@norvo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat client for large language models")
set(CPACK_PACKAGE_DESCRIPTION
    "Norvo is a chat client for large language models: chats with streamed, formatted replies, a "
    "prompt library, own OpenAI API keys, and chats kept in a local database and synchronised "
    "with the user's account.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://norvo.app/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# `app` is the package's own library, found through the program's RPATH.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/app)
# What the linker does not record: the QML modules the views import, and libcurl, which the
# request channel loads on its first transfer.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-window, \
qml6-module-qtquick-shapes, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qt-labs-platform, qml6-module-qt-labs-lottieqt")
# Chinese text needs a CJK font; Wayland sessions need Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-wayland")
include(CPack)
