# Associations of the prefix decide the reader too, so these run apart from tests that change them.
duderiz_test(openresult_tests SOURCES boundary/OpenWithReader_test.cpp LOCK hkcr)
