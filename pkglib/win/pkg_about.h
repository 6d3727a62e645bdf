// Ids of the About box resource of pkg.dll.
#pragma once
#define IDD_PKG_ABOUT 100
#define IDC_PKG_ABOUT_VERSION 101
