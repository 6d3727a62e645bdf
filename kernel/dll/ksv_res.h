// Resource ids of ksv.dll.
#pragma once
#define IDD_KSV_TRACE 100
#define IDC_KSV_TRACE_PATH 101
#define IDC_KSV_TRACE_LEVEL 102
#define IDC_KSV_TRACE_REMOVE 103
