# The conversion job with its progress window and log lines, and the host's "ocr" command.
# apiOcr writes the prefix's desktop "AddLog.log" whenever it exists, hence the lock.
duderiz_test(conversion_tests SOURCES
  conversion/ConversionFixture.cpp conversion/ProgressWatcher.cpp
  conversion/Documents_test.cpp conversion/ConversionLog_test.cpp conversion/ProgressWindow_test.cpp
  conversion/HostOcr_test.cpp
  LOCK desktop_log
  DEPENDS ZELOCR QUEN_OCR32_DLL)
