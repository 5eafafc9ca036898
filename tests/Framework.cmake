duderiz_test(framework_tests SOURCES framework/Framework_test.cpp boundary/HostStrings.rc)
