add_executable(OSVersionProbe commonlib/OSVersionProbe.cpp)
target_link_libraries(OSVersionProbe PRIVATE TavoCommonLib)
duderiz_version_info(OSVersionProbe "Reports the Windows version OSVersion sees")

duderiz_test(commonlib_tests SOURCES commonlib/RegExt_test.cpp commonlib/OSVersion_test.cpp
  DEPENDS OSVersionProbe)
