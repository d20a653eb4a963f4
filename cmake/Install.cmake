# `cmake --install`: the layer libraries with their public headers, the programs, and a CMake
# package (find_package(hall_core)) whose targets are the layers without their "hall_" prefix
# (hall_core::engine, hall_core::exports, ...), each with its dependencies.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# In layer order; a layer's dependencies come before it.
set(HALL_INSTALLED_LIBRARIES
  hall_common hall_analytics hall_engine hall_engine_ui hall_framework hall_script hall_script_ui
  hall_host hall_scene hall_tween hall_exports hall_app_tracking hall_app)
set(HALL_INSTALLED_PROGRAMS hall_client hall_bundle tracking_collector)
set(HALL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hall_core)

foreach(lib IN LISTS HALL_INSTALLED_LIBRARIES)
  string(REGEX REPLACE "^hall_" "" _export_name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${_export_name})
  if(HALL_SANITIZE)
    # Code built with the sanitizers links only with their runtimes.
    target_link_options(${lib} INTERFACE $<INSTALL_INTERFACE:-fsanitize=${_hall_san}>)
  endif()
  get_target_property(_dirs ${lib} HALL_PUBLIC_HEADER_DIRS)
  foreach(dir IN LISTS _dirs)
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endforeach()
endforeach()

# The host logger's library choice (compiled spdlog, or its headers: cmake/Dependencies.cmake),
# and nettle with GMP.
set_target_properties(hall_spdlog PROPERTIES EXPORT_NAME spdlog)
set_target_properties(hall_nettle PROPERTIES EXPORT_NAME nettle)
install(TARGETS ${HALL_INSTALLED_LIBRARIES} hall_spdlog hall_nettle EXPORT hall_core_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${HALL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT hall_core_targets NAMESPACE hall_core:: FILE hall_core-targets.cmake
  DESTINATION ${HALL_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/hall_core-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/hall_core-config.cmake INSTALL_DESTINATION ${HALL_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hall_core-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hall_core-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/hall_core-config-version.cmake
        DESTINATION ${HALL_PACKAGE_DIR})
