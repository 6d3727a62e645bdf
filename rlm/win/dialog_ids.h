// Resource ids of the rule-building dialogs, the report display and Try Active Rules.
#pragma once

// Report Form Rules Display (dialog 3, "ShowResponse")
#define IDC_REPORT_EDIT        1791
#define HC_REPORT_DISPLAY      4524

// Build Rule Line (dialog 9 "BuildRule", dialog 10 "BuildUserRule")
#define IDC_BUILD_NEW          4525
#define IDC_BUILD_ADD          4546
#define IDC_BUILD_DELETE       4547
#define IDC_BUILD_REPLACE      4548
#define IDC_BUILD_PROMPT       4549
#define IDC_BUILD_OWNERS       4552
#define IDC_BUILD_OBJECT       4553
#define IDC_BUILD_USERS        4554
#define IDC_BUILD_RIGHTS       4555
#define HC_BUILD_RULE          4525

// Access Rights and Capabilities (dialog 1003)
#define IDD_ACCESS_RIGHTS      1003
#define IDC_RIGHTS_ALL         3001
#define IDC_RIGHTS_NONE        3002
#define IDC_RIGHTS_READ        3003
#define IDC_RIGHTS_READ_WRITE  3004
#define IDC_RIGHTS_EXECUTE     3005
#define IDC_RIGHTS_READ_EXEC   3006
#define IDC_RIGHTS_RWX         3007
#define IDC_RIGHTS_MACHINE     3008
#define IDC_RIGHTS_CONFIG      3009
#define HC_RIGHTS_FROM_BUILD   4556
#define HC_RIGHTS_LEVELS       4557
#define HC_RIGHTS_CAPABILITIES 4558

// User List Selection / Rule Owner List Selection (dialog 1004)
#define IDD_USER_LIST          1004
#define IDC_USER_LIST          2320
#define IDC_GET_SDL            2321
#define IDC_SAVE_SDL           2322
#define IDC_RESTORE_LIST       2323
#define HC_OWNERS_FROM_BUILD   4550
#define HC_USERS_FROM_BUILD    4551

// Owners of Rule Set (dialog 1005 one owner, dialog 1006 several)
#define IDD_ONE_OWNER          1005
#define IDD_SEVERAL_OWNERS     1006
#define IDC_OWNER_LIST         2330
#define HC_OWNERS_OF_RULE_SET  4533

// Try File Selection (dialog 1, "GetTryName") and TRY Results (dialog 1007)
#define IDC_TRY_NAME           3200
#define IDC_TRY_DIRECTORY      3201
#define IDD_TRY_RESULTS        1007
#define HC_TRY_RESULTS         4537

// Strings
#define IDS_OBJECT_MISSING     4007
#define IDS_USERS_MISSING      4008
#define IDS_RIGHTS_MISSING     4009
#define IDS_CANNOT_INSERT_LIST 4087
#define IDS_ACTIVITY_ADD       4105
#define IDS_ACTIVITY_DELETE    4106
#define IDS_ACTIVITY_REPLACE   4107
#define IDS_NAME_REFUSED       4113
#define IDS_PATH_REFUSED       4114
#define IDS_CAN_LOG_ON         4116
#define IDS_CANNOT_LOG_ON      4117
#define IDS_TRY_FAILED         4203
#define IDS_TRY_NO_RULES       4204
#define IDS_SAVE_HIGHLIGHTED   4207
#define IDS_USERS_CAPTION      5062
#define IDS_OWNERS_CAPTION     5063
#define IDS_WILD_CARD_CAPTION  5087
#define IDS_TRY_WILDCARD       5110
#define IDS_SELECTION_TRUNCATED 5117
#define IDS_NO_PATH_ACCESS     5126
