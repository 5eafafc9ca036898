// Counts of what a long-running host process holds, taken without the system's own counters:
// under Wine, GetProcessHandleCount, GetGuiResources and the private usage figure answer 0.
#pragma once
#include <windows.h>
#include <string>

struct ProcessCounts
{
    long handles = -1;        // kernel handles open in this process
    long gdiObjects = -1;     // GDI objects this process owns; -1 when the table cannot be read
    long windows = -1;        // USER objects: windows of this process, message-only ones included
    long threads = -1;
    long long privateBytes = -1; // committed private memory
    long long heapBytes = -1;    // bytes in use in the process's heaps
};

ProcessCounts CountProcess();

// Creates one object of each kind, checks that each count sees it, and removes them again. Fills
// report with one line per kind; false when a counter missed its object.
bool CheckCounters(std::string& report);
