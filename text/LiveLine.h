// The live log line and what goes with it: the module number and version number, the unique tick,
// the shared block's name, the line's pieces and its copy into the block. Plain C++.
#pragma once
#include <cstddef>
#include <cstdint>

// Buffer sizes in bytes, terminating NUL included.
const size_t kLiveMessageBytes = 260;   // the bracketed message
const size_t kLivePieceBytes = 100;     // every other piece of the line
const size_t kLiveLineBytes = 520;      // the whole line
const size_t kModuleNameBytes = 20;     // this module's file name as the line shows it
const size_t kLiveBlockBytes = 1024;    // the shared block that carries one line
const size_t kLiveBlockNameBytes = 20;  // "XXXXXXXX - XXXXXXXX"

// (second x 10000 + third) x 10000 + fourth of the file version, in 32-bit arithmetic.
uint32_t ModuleVersionNumber(uint32_t fileVersionMS, uint32_t fileVersionLS);

// The tick, or lastTick + 1 when the tick is not greater than lastTick.
uint32_t NextUniqueTick(uint32_t tick, uint32_t lastTick);

// "%08X - %08X" of key and tick into buffer (kLiveBlockNameBytes or more; cut otherwise).
void LiveBlockName(uint32_t key, uint32_t tick, char* buffer, size_t size);

// The last backslash-separated piece of modulePath into name (size bytes, kModuleNameBytes in
// use), cut at the buffer's end.
void ModuleFileName(const char* modulePath, char* name, size_t size);

// The values of one live line, in the line's order.
struct LiveLineValues
{
    int hour;
    int minute;
    int second;
    uint32_t threadId;
    const char* moduleName;
    uint32_t moduleVersion;
    const char* sourceFile;  // only its last piece is shown
    int lineNumber;
    const char* message;     // the formatted message
};

// Builds the live line into line (size bytes, kLiveLineBytes in use) and returns its length.
// Each piece is held in its own buffer; a longer text is cut so that its brackets stay.
size_t BuildLiveLine(const LiveLineValues& values, char* line, size_t size);

// Copies line into the block (blockBytes), cut so that it stays NUL-terminated inside it; returns
// the length copied.
size_t PutLineInBlock(char* block, size_t blockBytes, const char* line);

// The suite's module file names, numbered from 1: the entry at index i has the number i + 1.
const size_t kModuleNumberCount = 30;
extern const char* const ModuleNumberTable[kModuleNumberCount];
// The number of name in ModuleNumberTable, compared exactly (letter case too); 0 when absent.
uint32_t GetModuleNumber(const char* name);
