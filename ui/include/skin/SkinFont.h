// The theme fonts are MFC CFont objects; CSkinFont is kept as another name for that class.
#pragma once

#include "afxwin.h"

using CSkinFont = CFont;
