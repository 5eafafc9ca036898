// The diagnostics folder: the company whose installed product holds the host executable, found
// through the maker's installation INI and the products' "Root.ini" files, and the path of
// "DebugInfo.ini" in that company's "Debug_Logs" folder below the user's documents.
#pragma once

// The path of "DebugInfo.ini" (a process-wide buffer, valid until the next call), with its folders
// made on the way. Empty when the documents folder is unknown or the path would not fit its buffer.
const char* GetDebugInfoIniPath();
// 1 when a company was found and stored as the company name, else 0.
int FindCompanyFolder();
// Entry `number` of the maker's INI at iniPath into buffer (size bytes); the count of characters
// read, 0 when there is no entry.
int ReadCompanyEntry(int number, char* buffer, int size, const char* iniPath);
// 1 when the "Root.ini" at rootIniPath names the host executable's folder, else 0.
int MatchRootIni(const char* rootIniPath);
// The company name found so far; empty while none is.
const char* DiagnosticsCompanyName();
