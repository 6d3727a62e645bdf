// Resource ids of Lock.
#pragma once

// Strings
#define IDS_CLASS_NAME 1      // "Lock 1.0": window class and caption of the message boxes
#define IDS_TITLE 2           // "Lock"
#define IDS_ICON_NAME 3       // "LockIcon"
#define IDS_DLG_SET_KEYS 4    // "SET_HOT_KEYS"
#define IDS_DLG_ACCEPT_KEY 5  // "ACCEPT_HOT_KEY"
#define IDS_MENU_LOCK_NOW 6
#define IDS_MENU_HOT_KEYS 7
#define IDS_LOCK_QUESTION 8
#define IDS_HELP_FILE 9
#define IDS_NO_PRODUCT 10
#define IDS_CONFIG_ERROR 11
#define IDS_NO_CONFIG 12
#define IDS_CTRL_ALT_DEL 13
#define IDS_NO_MODIFIER 14

// System-menu commands
#define IDM_HOT_KEYS 101
#define IDM_LOCK_NOW 102

// Private messages of the main window: WM_USER asks the lock question, this one locks at once.
#define WM_LOCK_NOW (WM_USER + 1)  // 1025

// "View/Set Lock Hot Keys"
#define IDC_CURRENT_LABEL 201
#define IDC_CURRENT_KEYS 202
#define IDC_NEW_LABEL 203
#define IDC_NEW_KEYS 204
#define IDC_DEFINE_ADD 205
#define IDC_REMOVE 206
#define IDC_HELP_BUTTON 129

// "Define/Add Hot Key"
#define IDC_ACCEPT_TEXT 299
#define IDC_KEY_CAPTURE 300

// Help contexts
#define HC_SET_HOT_KEYS 3502

// Kernel message catalogue: the module word of Lock and its message numbers.
#define LOCK_MODULE (0x2000 | 1005)
#define MSG_REGISTER_FAILED 896
#define MSG_CREATE_FAILED 898
#define MSG_NO_SELECTION 899
#define MSG_KEY_COUNT 900
#define MSG_KEY_TWICE 901
