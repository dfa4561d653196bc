# tavimor_version_resource(TARGET DESCRIPTION): gives a Windows program the
# project's version in its file properties.
enable_language(RC)

# The resource's version is four numbers; 0.4 is 0,4,0,0.
set(TAVIMOR_VERSION_PATCH 0)
if(NOT PROJECT_VERSION_PATCH STREQUAL "")
  set(TAVIMOR_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()

function(tavimor_version_resource Target Description)
  set(TAVIMOR_RC_NAME ${Target})
  set(TAVIMOR_RC_DESCRIPTION ${Description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${Target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versioninfo.rc.in ${rc} @ONLY)
  target_sources(${Target} PRIVATE ${rc})
endfunction()
