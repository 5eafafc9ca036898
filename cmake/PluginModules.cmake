# The plug-in's modules, the same in both Windows builds: the framework layer, the common library,
# the shared code and the resources, then the plug-in's code: one object library that the folder
# of each subsystem feeds. DUDERIZ.dll is this library plus its export list (plugin/); a test
# build adds its own exports to the same code.
add_subdirectory(framework)
add_subdirectory(commonlib)
add_subdirectory(common)
add_subdirectory(text)
add_subdirectory(res)

add_library(DudeRizPlugin OBJECT)
target_link_libraries(DudeRizPlugin PUBLIC FrameworkDllModule HostContract DudeRizCommon DudeRizText
                      DudeRizResources shell32 user32 advapi32)
add_subdirectory(app)
add_subdirectory(diag)
add_subdirectory(ocr)
add_subdirectory(settings)
add_subdirectory(plugin)
