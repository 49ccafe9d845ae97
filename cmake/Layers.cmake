# The layers of the code, lowest first: one line a folder, naming its static library and what
# that library links (earlier layers and outside packages). A folder's code may include only its
# own folder and the folders above it here, and its library may link only libraries above it:
# the build refuses a library that names a later one, and cmake/CheckIncludes.cmake (run by
# `make check-layers` and by the tests) refuses a wrong-way include. A new folder is one line here,
# in its place in the order.
#
# The build (CMakeLists.txt) and the include check each define zarbuto_layer() before reading this
# file: the first makes the library, the second records the order.
zarbuto_layer(zarbuto_foundation src/platform/foundation
  PkgConfig::ICU PkgConfig::EXPAT Threads::Threads)
zarbuto_layer(zarbuto_uikit src/platform/uikit zarbuto_foundation PkgConfig::PNG PkgConfig::JPEG)
zarbuto_layer(zarbuto_services src/platform/services zarbuto_uikit
  PkgConfig::AVAHI PkgConfig::SQLCIPHER PkgConfig::LIBZIP PkgConfig::CURL)
zarbuto_layer(zarbuto_device src/platform/device zarbuto_services)
# The app's own core, below its views and its database: shared user-default keys and
# notification names, value types both take, the shared operation queue and serial work queues,
# and small helpers (shuffle, backup exclusion, localised lookup).
zarbuto_layer(zarbuto_core src/core zarbuto_foundation)
zarbuto_layer(zarbuto_text src/text zarbuto_uikit)
zarbuto_layer(zarbuto_ui src/ui zarbuto_text zarbuto_core)
zarbuto_layer(zarbuto_database src/database zarbuto_core zarbuto_services
  PkgConfig::SQLCIPHER PkgConfig::ICU)
zarbuto_layer(zarbuto_app src/app zarbuto_database zarbuto_ui)
zarbuto_layer(zarbuto_browse src/browse zarbuto_app)
zarbuto_layer(zarbuto_card src/card zarbuto_browse)
zarbuto_layer(zarbuto_map src/map zarbuto_card zarbuto_device)
zarbuto_layer(zarbuto_updates src/updates zarbuto_app)
# Storyboards and nibs are code: scene factories that build the screens of every subsystem.
zarbuto_layer(zarbuto_storyboards resources/storyboards
  zarbuto_browse zarbuto_card zarbuto_map zarbuto_updates)
