// Fixed buffer sizes shared by the plug-in's subsystems (bytes, the terminating NUL included).
#pragma once

// Paths: module files, the engine file, the log file.
const int kPathBufferBytes = 260;
// Registry strings and file class lookups.
const int kSettingsTextBytes = 260;
