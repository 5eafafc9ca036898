/*
 * Parses an extended dialog template from a module's resources into plain structures.
 * ReadDialogTemplate maps the module as data, then pulls the fields through a Reader in the exact
 * order of the binary layout; a skipped or reordered read would shift everything after it. The
 * Reader notes an overrun in a flag that stays set, so the flag is checked at a few points and not
 * after each field.
 */
#include "DialogTemplate.h"
#include <cstring>

namespace dialog_tests {

namespace {

// Reads the template's fields in order, never past its end.
class Reader
{
public:
    Reader(const BYTE* data, DWORD size) : m_p(data), m_end(data + size), m_ok(true) {}
    bool Ok() const { return m_ok; }
    template <class T> T Get()
    {
        T value{};
        // A read past the end yields zero and leaves the position alone. The zero also ends the
        // text loops, which stop at a zero character.
        if (m_p + sizeof(T) > m_end) { m_ok = false; return value; }
        std::memcpy(&value, m_p, sizeof(T));
        m_p += sizeof(T);
        return value;
    }
    // Rounds up the offset from the template's start, not the address itself: offset 26 becomes
    // (26 + 3) / 4 * 4 = 28, and 28 stays 28.
    void Align(size_t to, const BYTE* base)
    {
        size_t offset = static_cast<size_t>(m_p - base);
        m_p = base + (offset + to - 1) / to * to;
        if (m_p > m_end) m_ok = false;
    }
    std::string Text()
    {
        std::wstring w;
        for (WORD c = Get<WORD>(); m_ok && c; c = Get<WORD>()) w += static_cast<wchar_t>(c);
        return Narrow(w);
    }
    // A text, or an ordinal after 0xFFFF ("#n").
    std::string TextOrOrdinal()
    {
        // The first word decides the form: 0xFFFF announces an ordinal in the next word, 0 is an
        // empty text, and anything else is already the first character.
        WORD first = Get<WORD>();
        if (first == 0xFFFF) return "#" + std::to_string(Get<WORD>());
        if (first == 0) return std::string();
        std::wstring w(1, static_cast<wchar_t>(first));
        for (WORD c = Get<WORD>(); m_ok && c; c = Get<WORD>()) w += static_cast<wchar_t>(c);
        return Narrow(w);
    }
    void Skip(size_t n) { if (m_p + n > m_end) m_ok = false; else m_p += n; }
private:
    static std::string Narrow(const std::wstring& w)
    {
        char text[1024] = "";
        WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, text, sizeof text, nullptr, nullptr);
        return text;
    }
    const BYTE* m_p;
    const BYTE* m_end;
    bool m_ok;
};

// Predefined classes are stored as ordinals from 0x80 on, in the order of this table: "#129" is
// 0x81 and becomes "Edit". Another name, such as the up-down control's, is returned as given.
std::string ClassName(const std::string& text)
{
    static const char* const atoms[] = { "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" };
    for (int i = 0; i < 6; ++i)
        if (text == "#" + std::to_string(0x80 + i) || _stricmp(text.c_str(), atoms[i]) == 0) return atoms[i];
    return text;
}

} // namespace

DialogTemplate ReadDialogTemplate(const std::string& modulePath, int id)
{
    DialogTemplate t;
    HMODULE module = LoadLibraryExA(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return t;
    WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    HRSRC resource = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_DIALOG), MAKEINTRESOURCEA(id), language);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const BYTE* base = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (base) {
        Reader r(base, SizeofResource(module, resource));
        t.language = language;
        WORD version = r.Get<WORD>();
        WORD signature = r.Get<WORD>();
        t.extended = version == 1 && signature == 0xFFFF;
        if (t.extended) {
            r.Get<DWORD>(); // help id
            r.Get<DWORD>(); // extended style
            t.style = r.Get<DWORD>();
            WORD count = r.Get<WORD>();
            t.x = r.Get<short>();
            t.y = r.Get<short>();
            t.cx = r.Get<short>();
            t.cy = r.Get<short>();
            r.TextOrOrdinal(); // menu
            r.TextOrOrdinal(); // class
            t.title = r.Text();
            if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
                t.pointSize = r.Get<WORD>();
                t.weight = r.Get<WORD>();
                r.Get<BYTE>(); // italic
                r.Get<BYTE>(); // character set
                t.typeface = r.Text();
            }
            for (WORD i = 0; i < count && r.Ok(); ++i) {
                // Items start on 4-byte boundaries, while the texts before them can end at any
                // even offset.
                r.Align(4, base);
                TemplateItem item;
                r.Get<DWORD>(); // help id
                item.exStyle = r.Get<DWORD>();
                item.style = r.Get<DWORD>();
                item.x = r.Get<short>();
                item.y = r.Get<short>();
                item.cx = r.Get<short>();
                item.cy = r.Get<short>();
                item.id = static_cast<int>(r.Get<DWORD>());
                item.windowClass = ClassName(r.TextOrOrdinal());
                item.title = r.TextOrOrdinal();
                // The item ends with a byte count and that many bytes of creation data, which have
                // to be passed over to reach the next item.
                r.Skip(r.Get<WORD>());
                if (r.Ok()) t.items.push_back(item);
            }
        }
        // found means that the resource exists and was read without an overrun. A template in the
        // older format is found too, with extended false and no items.
        t.found = r.Ok();
    }
    FreeLibrary(module);
    return t;
}

} // namespace dialog_tests
