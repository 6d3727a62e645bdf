// Ids of the UI driver's test program.
#pragma once

#define IDM_NEW 101
#define IDM_OPEN 102
#define IDM_ASK 103
#define IDM_EXIT 104
#define IDM_CHECKME 201
#define IDM_GREYED 202
#define IDM_INDEX 301
#define IDM_ABOUT 302
#define IDM_CRAMPED 105

#define IDD_TEST 1000
#define IDC_NAME 1001
#define IDC_ADD 1002
#define IDC_LIST 1003
#define IDC_RED 1004
#define IDC_GREEN 1005
#define IDC_BLUE 1006
#define IDC_LOUD 1007
#define IDC_NEVER 1008
#define IDC_COMBO 1009
#define IDC_NAMELABEL 1010
#define IDC_STATUS 1011
#define IDC_HELPBUTTON 129

// A dialog that does not show all it holds, for the driver's layout check.
#define IDD_CRAMPED 1100
#define IDC_CUTBUTTON 1101
#define IDC_CUTCHECK 1102
#define IDC_CUTLIST 1103
#define IDC_FITTEXT 1104

#define IDC_EDIT 2007
#define IDA_MAIN 120

// Help contexts: the main window with nothing selected, the edit box, the dialog in general.
#define HELP_NOTHING 100
#define HELP_EDIT 2007
#define HELP_DIALOG 1000
#define HELP_INDEXTOPIC 300
