// Resource ids of Logoff.
#pragma once

// Strings
#define IDS_CLASS_NAME 1  // " LOGOFF " (with the blanks)
#define IDS_TITLE 2       // "Logoff"
#define IDS_ICON_NAME 3   // "LogoffIcon"
#define IDS_MENU_LOGOFF_NOW 4
#define IDS_QUESTION 5
#define IDS_REGISTER_FAILED 6
#define IDS_CREATE_FAILED 7
#define IDS_NO_PRODUCT 8

// System-menu command
#define IDM_LOGOFF_NOW 16
