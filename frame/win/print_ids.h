// Control ids of the frame's print monitor dialog.
#pragma once
#define IDC_PRINT_FILE 201
