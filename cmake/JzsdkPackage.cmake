# What a host builds against once the SDK is installed: the one header, a pkg-config file
# and a CMake package with the imported target jzsdk::jzsdk. The library itself sits at the
# root of the installed tree (beside the base libraries it loads from its own directory),
# the header under include/jzsdk/. Both package files locate the tree from where they are
# installed, so `cmake --install --prefix` anywhere gives working files.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/Include/Public/jzsdk/jzsdk.h DESTINATION include/jzsdk)

configure_file(${CMAKE_CURRENT_LIST_DIR}/jzsdk.pc.in ${CMAKE_BINARY_DIR}/package/jzsdk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/jzsdk.pc DESTINATION lib/pkgconfig)

configure_file(${CMAKE_CURRENT_LIST_DIR}/jzsdkConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/jzsdkConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/jzsdkConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/jzsdkConfig.cmake
              ${CMAKE_BINARY_DIR}/package/jzsdkConfigVersion.cmake
        DESTINATION lib/cmake/jzsdk)
