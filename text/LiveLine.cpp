/*
 * Formats one live log line and the small values around it. BuildLiveLine appends piece after
 * piece through a shared count of used bytes, so each append starts where the last ended and a
 * full buffer drops the rest. PutLineInBlock then fits a finished line into a block of a given
 * size. The remaining functions derive the version number, the tick, the block name and the module
 * name and number.
 */
#include "LiveLine.h"
#include "LogLine.h"
#include <cstdio>
#include <cstring>

namespace {

// Appends up to length bytes of text to line, never past its last byte, which stays NUL.
void Append(char* line, size_t size, size_t& used, const char* text, size_t length)
{
    // Nothing is added once only the NUL's byte is left.
    if (used + 1 >= size) return;
    size_t room = size - 1 - used;
    size_t n = length < room ? length : room;
    std::memcpy(line + used, text, n);
    used += n;
    line[used] = '\0';
}

void Append(char* line, size_t size, size_t& used, const char* text) { Append(line, size, used, text, std::strlen(text)); }

// "[text]" held in a piece of pieceBytes: the text is cut so that both brackets stay.
void AppendBracketed(char* line, size_t size, size_t& used, const char* text, size_t length, size_t pieceBytes)
{
    // The 3 bytes are the two brackets and the NUL, so a piece of 100 shows at most 97 characters.
    // pieceBytes must not be below 3, or the subtraction wraps.
    size_t room = pieceBytes - 3;
    Append(line, size, used, "[", 1);
    Append(line, size, used, text, length < room ? length : room);
    Append(line, size, used, "]", 1);
}

} // namespace

uint32_t ModuleVersionNumber(uint32_t fileVersionMS, uint32_t fileVersionLS)
{
    uint32_t second = fileVersionMS & 0xFFFFu;
    uint32_t third = fileVersionLS >> 16;
    uint32_t fourth = fileVersionLS & 0xFFFFu;
    return (second * 10000u + third) * 10000u + fourth;
}

// Three calls within tick 1000 give 1000, 1001 and 1002, provided the caller passes each result
// back as lastTick.
uint32_t NextUniqueTick(uint32_t tick, uint32_t lastTick) { return tick > lastTick ? tick : lastTick + 1u; }

void LiveBlockName(uint32_t key, uint32_t tick, char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "%08X - %08X", static_cast<unsigned>(key), static_cast<unsigned>(tick));
}

void ModuleFileName(const char* modulePath, char* name, size_t size)
{
    if (!name || size == 0) return;
    size_t length = 0;
    const char* piece = LastPathPiece(modulePath, &length);
    // A buffer of 20 bytes takes 19 characters of the name.
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(name, piece, n);
    name[n] = '\0';
}

size_t BuildLiveLine(const LiveLineValues& v, char* line, size_t size)
{
    if (!line || size == 0) return 0;
    line[0] = '\0';
    size_t used = 0;
    char piece[kLivePieceBytes];

    std::snprintf(piece, sizeof piece, "%02d : %02d : %02d\t", v.hour, v.minute, v.second);
    Append(line, size, used, piece);
    std::snprintf(piece, sizeof piece, "[%08u]", static_cast<unsigned>(v.threadId));
    Append(line, size, used, piece);

    char number[16];
    std::snprintf(number, sizeof number, ":%04lu", static_cast<unsigned long>(v.moduleVersion));
    const char* name = v.moduleName ? v.moduleName : "";
    // The name is cut first so that the version behind it survives: with ":0001" it gets 100 - 3 -
    // 5 = 92 characters. Together they fill at most the 97 that AppendBracketed allows, so nothing
    // is cut again.
    size_t nameRoom = kLivePieceBytes - 3 - std::strlen(number);
    size_t nameLength = std::strlen(name);
    char module[kLivePieceBytes];
    size_t moduleLength = nameLength < nameRoom ? nameLength : nameRoom;
    std::memcpy(module, name, moduleLength);
    std::snprintf(module + moduleLength, sizeof module - moduleLength, "%s", number);
    moduleLength += std::strlen(number);
    AppendBracketed(line, size, used, module, moduleLength, kLivePieceBytes);

    size_t sourceLength = 0;
    const char* source = LastPathPiece(v.sourceFile, &sourceLength);
    AppendBracketed(line, size, used, source, sourceLength, kLivePieceBytes);

    std::snprintf(piece, sizeof piece, "[Line:%04d]", v.lineNumber);
    Append(line, size, used, piece);

    const char* message = v.message ? v.message : "";
    // With a ten-digit thread id and a four-digit line number, the longest line is 13 + 12 + 99 +
    // 99 + 11 + 259 = 493 characters, which fits kLiveLineBytes.
    AppendBracketed(line, size, used, message, std::strlen(message), kLiveMessageBytes);
    return used;
}

size_t PutLineInBlock(char* block, size_t blockBytes, const char* line)
{
    if (!block || blockBytes == 0) return 0;
    size_t length = line ? std::strlen(line) : 0;
    size_t n = length < blockBytes - 1 ? length : blockBytes - 1;
    // Skipped for length 0, so a null line never reaches memcpy.
    if (n) std::memcpy(block, line, n);
    block[n] = '\0';
    return n;
}

// The position is the number, so inserting or reordering names renumbers the ones after them. The
// count must match the entries: a missing one would be a null pointer, which GetModuleNumber would
// pass to strcmp.
const char* const ModuleNumberTable[kModuleNumberCount] = {
    "PgScanMgr.exe",     "PgTwainSrc.dll",    "PgImageKit.dll",    "PgDevices.dll",    "PgLauncher.exe",
    "Pagenta.exe",       "TavoCommonLib.dll", "TavoImgCodec.dll",  "TavoPdfWriter.dll", "TavoOcrBridge.dll",
    "TavoUpdate.exe",    "ScorvelView.exe",   "ScorvelCore.dll",   "ScorvelLink.dll",  "ScorvelShell.dll",
    "ScorvelPrint.dll",  "PgMailTo.dll",      "PgCloudSend.dll",   "PgFtpSend.dll",    "PgPrinterOut.dll",
    "PgFolderOut.dll",   "PgBarcode.dll",     "PgImprinter.dll",   "PgBlankPage.dll",  "PgDeskew.dll",
    "PgColorDrop.dll",   "PgJobSep.dll",      "PgProfileUI.dll",   "PgLogInfo.dll",    "DUDERIZ.dll",
};

uint32_t GetModuleNumber(const char* name)
{
    if (!name) return 0;
    for (size_t i = 0; i < kModuleNumberCount; ++i)
        if (std::strcmp(name, ModuleNumberTable[i]) == 0) return static_cast<uint32_t>(i + 1);
    return 0;
}
