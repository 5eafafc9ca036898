# The log call, compiled into the test program with a recording live stage. It writes the
# prefix's desktop "AddLog.log", hence the lock.
duderiz_test(log_tests SOURCES
  log/AddLog_test.cpp log/RecordingLiveLog.cpp ${PROJECT_SOURCE_DIR}/diag/AddLog.cpp
  LOCK desktop_log)
target_include_directories(log_tests PRIVATE ${PROJECT_SOURCE_DIR}/diag log)
