duderiz_test(boundary_tests SOURCES
  boundary/Table_test.cpp boundary/ModuleState_test.cpp boundary/OpenResult_test.cpp
  boundary/HostStrings.rc)
