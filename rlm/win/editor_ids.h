// Resource ids of the rules-in-effect editors of File Rules: the pattern list dialogs
// ("UserRules", "UserRulesDir") and the rights dialog ("Rules").
#pragma once

// Pattern list: "Rules in Effect for User ..."
#define IDC_UR_ADD 1790
#define IDC_UR_EDIT 1791
#define IDC_UR_REMOVE 1792
#define IDC_UR_PATTERN 1793
#define IDC_UR_LIST 1794
#define IDC_UR_PROPAGATE 1795

// Rights dialog: "Rules in Effect for User1"
#define IDC_RD_ADD_USER 1661
#define IDC_RD_REMOVE_USER 1662
#define IDC_RD_NO_RULE 1671
#define IDC_RD_NONE 1672
#define IDC_RD_ALL 1673
#define IDC_RD_READ 1674
#define IDC_RD_READ_WRITE 1675
#define IDC_RD_EXECUTE 1676
#define IDC_RD_READ_EXECUTE 1677
#define IDC_RD_READ_WRITE_EXE 1678
#define IDC_RD_MACHINE_LOCK 1680
#define IDC_RD_CONFIG_LOCK 1681
#define IDC_RD_PRIVILEGED 1682
#define IDC_RD_USER 1683
#define IDC_RD_AVAILABLE 4540
#define IDC_RD_USERS 4541
#define IDC_RD_HEADING 1684

// Messages
#define IDS_UR_SELECT_EDIT 5075
#define IDS_UR_SELECT_REMOVE 5076
#define IDS_PM_UNKNOWN_OWNER 5094
#define IDS_PM_COMPLETE 5106
#define IDS_PM_MISSING 24200
#define IDS_PM_NO_LABEL 24201
#define IDS_PM_NO_LOC_LABEL 24202
#define IDS_PM_INTEGRITY 24203
#define IDS_PM_OTHER 24204

// Help contexts
#define HC_UR_PATTERNS 4538
#define HC_UR_NEW_FILE_RIGHTS 4539
#define HC_UR_RIGHTS_BUTTONS 4542
#define HC_UR_FILE_RIGHTS 4543
#define HC_UR_DIRECTORY 4544
#define HC_UR_MULTIPLE 4545
