# The settings record, its persistence and environment discovery, seen through the plug-in's table.

# DUDERIZ_SettingsProbe.dll: the plug-in built again from its own sources plus test-only exports
# that list and set the settings object's members and run its save; the shipped DUDERIZ.dll keeps
# its one export.
get_target_property(probe_plugin_dir DUDERIZ SOURCE_DIR)
get_target_property(probe_plugin_sources DUDERIZ SOURCES)
set(probe_sources)
foreach(src ${probe_plugin_sources})
  # The shipped export list and version resource are the plug-in's own.
  if(src MATCHES "\\.def$" OR src MATCHES "_version\\.rc$")
    continue()
  endif()
  if(NOT IS_ABSOLUTE "${src}")
    set(src "${probe_plugin_dir}/${src}")
  endif()
  list(APPEND probe_sources "${src}")
endforeach()
add_library(DUDERIZ_SettingsProbe SHARED ${probe_sources}
  settings/SettingsProbe.cpp settings/DUDERIZ_SettingsProbe.def)
get_target_property(probe_includes DUDERIZ INCLUDE_DIRECTORIES)
get_target_property(probe_links DUDERIZ LINK_LIBRARIES)
target_include_directories(DUDERIZ_SettingsProbe PRIVATE ${probe_includes})
target_link_libraries(DUDERIZ_SettingsProbe PRIVATE ${probe_links})
duderiz_version_info(DUDERIZ_SettingsProbe "DUDERIZ settings test build")

# A resource module whose format names hold no "(": the summary then names no format.
duderiz_resource_module(DudeRiz11ResNoParen settings/NoParenRes.rc "Test resource module without parentheses")

# HKEY_CLASSES_ROOT's extension keys are taken away and put back by every test that initialises.
duderiz_test(settings_tests SOURCES
  settings/Load_test.cpp
  settings/Save_test.cpp
  settings/Discovery_test.cpp
  settings/InitCommand_test.cpp
  LOCK hkcr
  DEPENDS DUDERIZ_SettingsProbe DudeRiz11ResNoParen)
target_include_directories(settings_tests PRIVATE settings)
