// Dialog templates read from a module's resources, as the dialog manager reads them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace dialog_tests {

struct TemplateItem
{
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    int id;
    std::string windowClass; // "Button", "Edit", "Static", "ComboBox" (by atom or name), else the name given
    std::string title;
};

struct DialogTemplate
{
    bool found = false;
    bool extended = false;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    WORD pointSize = 0;
    WORD weight = 0;
    std::string typeface;
    WORD language = 0;
    std::vector<TemplateItem> items;
};

// Template id of module (loaded as a data file), English (United States).
DialogTemplate ReadDialogTemplate(const std::string& modulePath, int id);

} // namespace dialog_tests
