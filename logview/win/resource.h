// Ids of the Audit Manager: menu commands, dialogs and their controls, help contexts.
#pragma once

#define IDR_MENU 1
#define IDA_MAIN 1

// Menu commands.
#define IDM_OPEN 3006
#define IDM_SAVE_AS 3007
#define IDM_PRINT 3008
#define IDM_EXIT 3009
#define IDM_STATUS_LINE 3011
#define IDM_DISPLAY_OPTIONS 3012
#define IDM_CONVERT 3031
#define IDM_HELP_INDEX 4014
#define IDM_HELP_PROCEDURES 4015
#define IDM_HELP_USING 4017
#define IDM_ABOUT 4002
#define IDM_UNLOCK_COUNT 4009     // Ctrl+K
#define IDM_UNLOCK 4010           // Ctrl+J
#define IDM_TRACE_MENU_BACK 4011  // Ctrl+O
#define IDM_QUALIFY 4530

// Help contexts.
#define HC_PROCEDURES 3000
#define HC_INDEX 3001
#define HC_MAIN 3003
#define HC_POPUP 3004
#define HC_OPEN 3006
#define HC_SAVE_AS 3007
#define HC_CONVERT 3034
#define HC_FLEET 3035
#define HC_OPTIONS_GENERAL 3029
#define HC_OPTIONS_MOVE 3030
#define HC_QUALIFY_GENERAL 4546

// "Display Options" (dialog 2, template "Options").
#define IDC_OPT_FIRST_COLUMN 101  // 101..114
#define IDC_OPT_MOVE_UP 120
#define IDC_OPT_MOVE_DOWN 121
#define IDC_OPT_LIST 3029
#define IDC_HELP_BUTTON 129

// File dialogs: "&View Active Audit Log" and "From &Fleet Database..." (OpenFile), "&Save File
// as Type:" (SaveFile).
#define IDC_VIEW_ACTIVE 205
#define IDC_SAVE_TYPE 206
#define IDC_SAVE_TYPE_LABEL 207
#define IDC_FROM_FLEET 208

// "Fleet Database" (template "FleetQuery"): the connection and the criteria of a fleet query;
// each edit's label is its id + 10.
#define IDC_FLT_CONNECTION 230
#define IDC_FLT_USER 231
#define IDC_FLT_MACHINE 232
#define IDC_FLT_DATE_FROM 233
#define IDC_FLT_DATE_TO 234
#define IDC_FLT_TIME_FROM 235
#define IDC_FLT_TIME_TO 236
#define IDC_FLT_CODE 237
#define IDC_FLT_TEXT 238
#define IDC_FLT_CONNECTION_LABEL 240
#define IDC_FLT_USER_LABEL 241
#define IDC_FLT_MACHINE_LABEL 242
#define IDC_FLT_DATE_FROM_LABEL 243
#define IDC_FLT_DATE_TO_LABEL 244
#define IDC_FLT_TIME_FROM_LABEL 245
#define IDC_FLT_TIME_TO_LABEL 246
#define IDC_FLT_CODE_LABEL 247
#define IDC_FLT_TEXT_LABEL 248
#define IDC_FLT_DEFAULT_NOTE 249
#define IDC_FLT_FORMAT_NOTE 250

// "Record Qualifications" (dialog 7, template "Qualify").
#define IDC_QUAL_FIRST_COLUMN 201  // 201..214
#define IDC_QUAL_LIST 4554
#define IDC_QUAL_CASE 4555
#define IDC_QUAL_MODIFY 4556
#define IDC_QUAL_LIST_LABEL 4557

// "Field Qualifications" (dialog 8, template "QualField").
#define IDC_QF_VALUE 1113
#define IDC_QF_CRITERIA 2110
#define IDC_QF_ADD 2112
#define IDC_QF_REMOVE 2113
#define IDC_QF_METHOD 2114
#define IDC_QF_VALUE_LABEL 2115
#define IDC_QF_METHOD_LABEL 2116
#define IDC_QF_CRITERIA_LABEL 2117

// KsvMessage numbers of the kernel's catalogue.
#define MSG_HELP_NOT_AVAILABLE 129
#define MSG_NO_MEMORY 131
#define MSG_NOT_ACCOUNTING 258
#define MSG_NO_AUDIT_INFO 260
#define MSG_DIF_QUESTION 267
#define MSG_READ_FAILED 268
#define MSG_CONVERTED 269
#define MSG_NO_CONVERSION 271
#define MSG_TEXT 4369
