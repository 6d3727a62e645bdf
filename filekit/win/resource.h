// Resource ids of File Tools. The texts' string ids are those of core/filekit_texts.h.
#pragma once

// Menu, accelerators, icon and bitmaps
#define IDR_MAIN_MENU 256
#define IDR_ACCELERATORS 256
#define IDB_REMOVABLE 512
#define IDB_FIXED 513
#define IDB_REMOTE 514

// Menu commands
#define IDM_SECURE_PRINT 3208
#define IDM_EXPORT 3213
#define IDM_IMPORT 3214
#define IDM_UNPROTECT 3215
#define IDM_SELECT_ALL 3216
#define IDM_DESELECT_ALL 3217
#define IDM_EXIT 3218
#define IDM_VIEW_NAME 3219
#define IDM_VIEW_RIGHTS 3220
#define IDM_VIEW_OWNER 3221
#define IDM_INCLUDE 3222
#define IDM_REFRESH 3223
#define IDM_OVERRIDE 3224
#define IDM_HELP_INDEX 912
#define IDM_HELP_PROCEDURES 913
#define IDM_HELP_USING 915
#define IDM_ABOUT 916

// Help contexts
#define HC_INDEX 3200
#define HC_MAIN 3202
#define HC_POPUP 3203
#define HC_PROCEDURES 3204

// Dialogs
#define IDD_SECURE_PRINT 128
#define IDD_PRINTING 129
#define IDD_EXPORT 134
#define IDD_IMPORT 135
#define IDD_UNPROTECT 136
#define IDD_INCLUDE 137

// Common dialog controls
#define IDC_HELP_BUTTON 100
#define IDC_CURRENT_DIR 102
#define IDC_FILE_LIST 104
#define IDC_PROGRESS 121
#define IDC_EXPORT_OK 122
#define IDC_IMPORT_OK 123
#define IDC_UNPROTECT_OK 125

// Include
#define IDC_PROTECTED_ONLY 109
#define IDC_INCLUDE_NAME 110
#define IDC_HIDDEN_SYSTEM 111
#define IDC_INCLUDE_OK 126

// Secure Print and Printing...
#define IDC_PRINT_LIST 101
#define IDC_PRINT_DIR 114
#define IDC_PRINTER 115
#define IDC_PAGE_LINE 117
#define IDC_CURRENT_FILE 119
#define IDC_REMAINING_FILES 120

// Child windows of the main window
#define IDC_DRIVE_BAR 900
#define IDC_VOLUME_LINE 901
#define IDC_DIRECTORY_LINE 902
#define IDC_COUNT_LINE 903
#define IDC_VIEW_NAME 905
#define IDC_VIEW_RIGHTS 906
#define IDC_VIEW_OWNER 907
#define IDC_DRIVE_LIST 904

// Kernel message catalogue: the module words of File Tools and its message numbers.
#define FILEKIT_MODULE (0x2000 | 1004)
#define FILEKIT_MODULE_MEM (0x4000 | 1004)
#define MSG_HELP_NONE 129
#define MSG_NO_MEMORY 131
#define MSG_NO_KERNEL 132
#define MSG_OVERRIDE_REFUSED 420
#define MSG_SESSION_FAILED 416
#define MSG_PRODUCT_FAILED 417
#define MSG_PRODUCT_WRONG 418
#define MSG_OVERRIDE_FAILED 419
#define MSG_DRIVES_FAILED 421
#define MSG_COUNT_FAILED 422
#define MSG_SORT_MEMORY 423
#define MSG_LIMITS_FAILED 424
#define MSG_RULES_FAILED 425
#define MSG_USER_FAILED 426
