duderiz_test(engine_tests SOURCES
  engine/AdaptorStandIn_test.cpp
  engine/AdaptorBinding_test.cpp
  engine/EngineLocation_test.cpp)
target_include_directories(engine_tests PRIVATE engine)
target_link_libraries(engine_tests PRIVATE version)
