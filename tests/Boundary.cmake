duderiz_test(boundary_tests SOURCES
  boundary/Table_test.cpp)
