# What a host builds against once the SDK is installed: the one header, a pkg-config file
# and a CMake package with the imported target jzsdk::jzsdk. The library itself sits at the
# root of the installed tree (beside the base libraries it loads from its own directory),
# the header under include/jzsdk/. Both package files give a host a run path to the tree,
# so it runs as built, and both hold the tree's absolute path wherever `cmake --install
# --prefix` puts it: the CMake package finds it from its own file; the pkg-config file is
# written when installing, with the absolute prefix of that install, since a path made
# from ${pcfiledir} would be only as absolute as PKG_CONFIG_PATH.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/Include/Public/jzsdk/jzsdk.h DESTINATION include/jzsdk)

install(CODE "
  set(PROJECT_VERSION ${PROJECT_VERSION})
  get_filename_component(JZSDK_INSTALLED_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/jzsdk.pc.in\" \"${CMAKE_BINARY_DIR}/package/jzsdk.pc\"
                 @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/package/jzsdk.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/pkgconfig\")")

configure_file(${CMAKE_CURRENT_LIST_DIR}/jzsdkConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/jzsdkConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/jzsdkConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/jzsdkConfig.cmake
              ${CMAKE_BINARY_DIR}/package/jzsdkConfigVersion.cmake
        DESTINATION lib/cmake/jzsdk)
