// Resource numbers of the plug-in and its resource module.
#pragma once

// Numbers that tie the code to the resource script: texts below 100, dialog 7000 with its controls
// from 7100, and progress window 8000 with its text 8001.
#define IDS_EXPORT_TO          1
#define IDS_EXT_TXT            2
#define IDS_EXT_PDF            3
#define IDS_EXT_RTF            4
#define IDS_EXT_XLS            5
#define IDS_BROWSE_FILTER      8
#define IDS_FILE_FORMAT        9
#define IDS_FORMAT_TXT         11
#define IDS_FORMAT_PDF         12
#define IDS_FORMAT_RTF         13
#define IDS_FORMAT_XLS         14
#define IDS_PLEASE_WAIT        15

#define IDD_CONFIG             7000
#define IDC_FORMAT             7100
#define IDC_BROWSE             7101
#define IDC_SENDTO             7102
#define IDC_ASSOCIATION        7103
#define IDC_PDFA               7104
// DDX_Radio starts counting here, so this button must open its group and stands for page mode 0.
#define IDC_ONE_FILE           7108
#define IDC_FILE_EVERY         7109
#define IDC_PAGES              7110
#define IDC_PAGES_SPIN         7111
#define IDC_LANGUAGE           7114

#define IDD_PROGRESS           8000
#define IDC_PROGRESS_TEXT      8001
