// Resource ids of Central Administration.
#pragma once

// Strings (the messages of the core come from core/hub_messages.cpp)
#define IDS_CONFIRM_DISCARD 4002
#define IDS_CLASS_NAME 4004  // "HUB": class, icon
#define IDS_UNTITLED 4014
#define IDS_HELP_FILE 4016
#define IDS_NON_ADMINISTRATOR 4083
#define IDS_NOT_CONFIGURED 4088
#define IDS_WRONG_PRODUCT 4089
#define IDS_ALREADY_RUNNING 4205
#define IDS_TITLE 4306
#define IDS_TRACE_NAME 5000
#define IDS_TRACE_VIEWER 5001
#define IDS_HELP_NOT_AVAIL 5008
#define IDS_KERNEL_ABSENT 5009
#define IDS_ABOUT_CAPTION 5011
#define IDS_ABOUT_VERSION 5012
#define IDS_IMMEDIATE 6201      // "Package is Immediately Active."
#define IDS_NEVER_EXPIRES 6202  // "Package Never Expires."
#define IDS_NONE 6203           // "<none>": no configuration or rule file

// Menu, accelerators
#define IDR_MENU 101
#define IDA_MAIN 120
#define IDM_TRACE_MENU_BACK 409

// Menu commands
#define IDM_ABOUT 490
#define IDM_HELP_INDEX 491
#define IDM_HELP_PROCEDURES 492
#define IDM_HELP_USING 494
#define IDM_CUT 6090
#define IDM_COPY 6100
#define IDM_PASTE 6110
#define IDM_DELETE 6120
#define IDM_NEW 6130
#define IDM_OPEN 6140
#define IDM_SAVE 6150
#define IDM_SAVE_AS 6160
#define IDM_EXIT 6170
#define IDM_BUILD 6190
#define IDM_ACTIVATE 6230
#define IDM_EXPIRE 6240
#define IDM_CONFIGFILE 6250
#define IDM_RULEFILE 6270
#define IDM_PACKAGEFILE 6290
#define IDM_COMMENT 6310
#define IDM_MACHINEID 6320

// Help contexts
#define HC_MAIN 3001
#define HC_INDEX 6010
#define HC_PROCEDURES 6700
#define HC_ACTIVATE_DATE 6330
#define HC_ACTIVATE_TIME 6340
#define HC_EXPIRE_DATE 6350
#define HC_EXPIRE_TIME 6360
#define HC_CONFIRM 6200

// Dialogs
#define IDD_EDITOR 1001
#define IDD_DATE_TIME 1003
#define IDD_OBJECT_NAME 1004
#define IDD_DATE 1005
#define IDD_TIME 1006
#define IDD_CONFIRM 6200

#define IDC_HELP_BUTTON 2129  // the Help button of every dialog of this program
#define IDC_EDIT 2031         // the directive edit box (dialog 1001)
#define IDC_FILES 2002
#define IDC_PROMPT 2020
#define IDC_NAME_LABEL 2029
#define IDC_NAME 2030
#define IDC_DATE_PROMPT 2021
#define IDC_NOW_DAYS 2022
#define IDC_DATE 2023
#define IDC_TIME_PROMPT 2024
#define IDC_NOW_HOURS 2025
#define IDC_TIME 2026
#define IDC_DAYS 2032
#define IDC_MONTH 2033
#define IDC_DAY 2034
#define IDC_YEAR 2035
#define IDC_HOURS 2036
#define IDC_HOUR 2037
#define IDC_MINUTE 2038
#define IDC_SECOND 2039
#define IDC_DATE_GROUP 2040
#define IDC_TIME_GROUP 2041

// Confirm Package (dialog 6200)
#define IDC_ANY_MACHINE 2101
#define IDC_MACHINES_LABEL 2102
#define IDC_MACHINES 2103
#define IDC_C_PACKAGE 6290
#define IDC_C_CONFIG 6250
#define IDC_C_RULE 6270
#define IDC_C_COMMENT 6310
#define IDC_C_ACTIVATION 6230
#define IDC_C_EXPIRATION 6240
