// The text side of the diagnostics folder: path pieces, the "Root.ini" line match, the maker's INI
// names and the folder chain of "DebugInfo.ini". Plain C++: the Win32 side lives in diag/.
#pragma once
#include <cstddef>
#include "Buffers.h"

// Rewrites path in place: its first backslash-separated piece, then every later piece without a
// dot, joined by single backslashes. The result is never longer than path was; a path of
// backslashes only is left as it is.
void StripDottedComponents(char* path);

// A line of a "Root.ini" (its line end removed): true when its key is "SYSTEM DIRECTORY" or
// "TWAIN PATHNAME", in any letter case, and its value, reduced by StripDottedComponents, equals
// hostFolder without regard to case. A value that does not fit a buffer of pathBytes never matches.
bool RootIniLineNamesFolder(const char* line, const char* hostFolder, size_t pathBytes);

// The key of entry `number` in the maker's INI, double quotes included: "\"Company 0001\"".
Text CompanyKeyName(int number);
// The section of the maker's INI that lists the company folders.
Text CompanySectionName();

// False for a company folder name that would lead out of the folder it is joined to: a piece
// (split at backslashes and spaces) of dots only, or a forward slash anywhere.
bool CompanyNameStaysInside(const char* company);

// The folders below `documents` to make, in order, for `company` (one per word, split at spaces
// and backslashes, then "Debug_Logs"), and the path of "DebugInfo.ini" in the last. False, with
// both outputs empty, when documents is empty or a path would not fit a buffer of pathBytes.
bool DebugInfoIniChain(const char* documents, const char* company, size_t pathBytes,
                       List<Text>& folders, Text& iniPath);
