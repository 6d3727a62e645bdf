// Resource ids of File Rules.
#pragma once

// Strings
#define IDS_CLASS_NAME        4004  // "RLM": class, icon and menu name
#define IDS_UNTITLED          4014
#define IDS_HELP_FILE         4041
#define IDS_CONFIRM_DISCARD   4002
#define IDS_NOT_CONFIGURED    4088
#define IDS_WRONG_PRODUCT     4089
#define IDS_OUT_OF_MEMORY     4081
#define IDS_ALREADY_RUNNING   4205
#define IDS_NO_STRING         4209
#define IDS_TITLE             4306
#define IDS_TRACE_NAME        5000
#define IDS_TRACE_VIEWER      5001
#define IDS_HELP_KEYS_KEY     5005
#define IDS_HELP_KEYS_FILE    5006
#define IDS_HELP_NOT_AVAIL    5008
#define IDS_KERNEL_ABSENT     5009
#define IDS_ABOUT_CAPTION     5108
#define IDS_ABOUT_VERSION     5113
#define IDS_GUEST_REFUSED     5122
#define IDS_RESPONSE_FILE     5128
#define IDS_HOLD_FILE         5129

// Accelerators
#define IDA_MAIN              120

// Main edit box
#define IDC_RULE_EDIT         2007

// Menu commands
#define IDM_ABOUT             490
#define IDM_HELP_INDEX        491
#define IDM_HELP_PROCEDURES   492
#define IDM_HELP_KEYS         493
#define IDM_HELP_USING        494
#define IDM_TRACE_MENU_BACK   409
#define IDM_IGNORED           412
// Commands 4505 to 4529 sit between the help contexts 4500 to 4504 and 4530 to 4536 of this
// header, so a menu command and a help context here do not share a number.
#define IDM_NEW               4505
#define IDM_OPEN              4506
#define IDM_SAVE              4507
#define IDM_SAVE_AS           4508
#define IDM_TRY               4509
#define IDM_EXIT              4510
#define IDM_CUT               4512
#define IDM_COPY              4513
#define IDM_PASTE             4514
#define IDM_DELETE            4515
#define IDM_NEW_FILE_RULES    4516
// This command and 4519 both end in RunFileEditor, which reads and writes file labels rather than
// rule sets.
#define IDM_EXISTING_RULES    4517
#define IDM_DIR_RULES         4518
#define IDM_DIR_PERMITS       4519
#define IDM_PROTECT_MULTIPLE  4520
#define IDM_REPORT_FORMAT     4522
#define IDM_REPORT_DISPLAY    4523
#define IDM_BUILD_RULE        4525
#define IDM_OWNERS_LIST       4527
#define IDM_USERS_LIST        4528
#define IDM_ACCESS_RIGHTS     4529

// Help contexts
#define HC_INDEX              4500
// SCWNDPROC opens this context when F1 is pressed in the main edit box.
#define HC_EDIT               4502
// WinMain presets both menu contexts of the frame with this value, so help has a topic before a
// menu item has been selected.
#define HC_NOTHING_SELECTED   4503
#define HC_PROCEDURES         4504

// Open and Retrieve Rules (dialog 5, "OpenRule") and Save Rules Buffer (dialog 4, "SaveRule")
#define IDC_OPEN_FILE_RULES   1491
// In the Open dialog each radio id is its group's first id plus the SourceChoice value: 1491 +
// source, 1495 + rulesClass, 1497 + type. Existing user rules are thus 1491, 1496 and 1498.
#define IDC_OPEN_TRANSACTION  1492
#define IDC_OPEN_REMOTE       1493
#define IDC_OPEN_PRIVILEGED   1495
#define IDC_OPEN_USER         1496
#define IDC_OPEN_NEW          1497
#define IDC_OPEN_EXISTING     1498
#define IDC_SAVE_FILE_RULES   1591
#define IDC_SAVE_TRANSACTION  1592
#define IDC_SAVE_REMOTE       1593
// The Save groups start at 1591, 1594 and 1596. The class and type ids are 99 above their Open
// counterparts, not 100, so one set cannot be derived from the other by a fixed offset.
#define IDC_SAVE_PRIVILEGED   1594
#define IDC_SAVE_USER         1595
#define IDC_SAVE_NEW          1596
#define IDC_SAVE_EXISTING     1597
#define IDC_HELP_BUTTON       129

// Commands given by the two dialogs
#define CMD_READ_TRANSACTION  2410
#define CMD_WRITE_TRANSACTION 2420
// Get and put numbers have no common distance: 30 for new files (2440 and 2470), 20 for existing
// files (2500 and 2520), and the remote put 2620 lies below its get 2630. Select a command by
// name, not by arithmetic.
#define CMD_GET_PRIV_NEW      2440
#define CMD_GET_USER_NEW      2460
#define CMD_PUT_PRIV_NEW      2470
#define CMD_PUT_USER_NEW      2490
#define CMD_GET_PRIV_EXISTING 2500
#define CMD_GET_USER_EXISTING 2510
#define CMD_PUT_PRIV_EXISTING 2520
#define CMD_PUT_USER_EXISTING 2530
#define CMD_PUT_REMOTE        2620
#define CMD_GET_REMOTE        2630

#define HC_OPEN_SOURCE        4530
#define HC_CLASS              4531
#define HC_TYPE               4532
#define HC_SAVE_DESTINATION   4536

#define IDS_CANNOT_OPEN       4077
#define IDS_CANNOT_INSERT     4080
#define IDS_WRITE_ERROR       4082
#define IDS_REPLACE_QUESTION  4084

// Rule sources
#define IDS_REMOTE_DESCRIPTION 5064  // "File Rules built rules block."
#define IDS_REMOTE_WORK_FILE  5068   // "c:\\ap.$$$"
#define IDS_REMOTE_NOT_FOUND  5100
#define IDS_REMOTE_NO_DATA    5101
#define IDS_REMOTE_BAD_DATA   5102
// RemoteFileSink::WriteRuleSet builds its failure status from the literal 4210, so a new number
// here has to be carried over there.
#define IDS_CPM_FAILED        4210
