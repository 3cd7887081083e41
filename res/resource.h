// Every resource and control id of the program, shared by the .rc and the
// windows. Plain macros, because the resource compiler reads this file too.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_MAIN 102
#define IDD_PROGRESS 130

// Strings.
#define IDS_ABOUTBOX 101

// Icon group.
#define IDR_MAINFRAME 128

// System-menu command; the system reserves the low four bits.
#define IDM_ABOUTBOX 0x0010

// Main window.
#define IDC_START_BUTTON 1001
#define IDC_IMAGE_PATH 1002
#define IDC_OPEN_BUTTON 1003
#define IDC_PORT_COMBO 1010

// About box.
#define IDC_ABOUT_TITLE 1009

// Progress window.
#define IDC_PROGRESS_BAR 1006
#define IDC_ELAPSED_TEXT 1008
#define IDC_PERCENT_TEXT 1009

// Timer of the progress window.
#define IDT_PROGRESS 10003
