// Control and string ids of the frame's file selection dialog.
#pragma once

#define IDC_FD_NAME_LABEL 114
#define IDC_FD_HELP 129
#define IDC_FD_NAME 400
#define IDC_FD_PATH 401
#define IDC_FD_LIST_LABEL 402
#define IDC_FD_SECOND_LABEL 403
#define IDC_FD_FIRST_LIST 404
#define IDC_FD_SECOND_LIST 405
#define IDC_FD_SELECTED_LABEL 406
#define IDC_FD_SELECTED 407
#define IDC_FD_ADD 408
#define IDC_FD_REMOVE 409
#define IDC_FD_SET_RULES 410
#define IDC_FD_EXTRA_CHECK 411

#define IDS_FD_NOT_FOUND 5058
#define IDS_FD_INVALID 5059
#define IDS_FD_SELECT_FILES 5092
#define IDS_FD_NO_SUCH_FILE 5103
// Label texts of the two modes (ours).
#define IDS_FD_FILES_LABEL 24100
#define IDS_FD_DIRS_LABEL 24101
#define IDS_FD_DRIVES_LABEL 24102
#define IDS_FD_FILE_NAME 24103
#define IDS_FD_DIRECTORY 24104
// A text file with a NUL or another control byte (InsertTextFile); the argument is the line.
#define IDS_FD_CONTROL_BYTE 24105

#define HC_FD_MULTIPLE 4520
#define HC_FD_FILE 4534
#define HC_FD_DIRECTORY 4535
