/*
 * Gives COptionPage its MFC run-time class information, based on CDialogEx.
 */
#include "OptionPage.h"

IMPLEMENT_DYNAMIC(COptionPage, CDialogEx)
