// Private protocol between a combo box and its list ("ComboLBox"). The list of a drop-down combo
// box is an owned popup that holds the capture while it is open; it tells the combo box what the
// mouse chose, and the combo box tells it when it opens and closes.
#pragma once

#include "UserPrivate.h"

// Combo box -> list.
#define LBCB_DROPPED 0x01B8  // wParam TRUE: opened by a button press that is still held
#define LBCB_CLOSED 0x01B9   // the list was hidden; stop tracking
// List -> combo box.
#define CBLB_CHOSEN 0x01BA   // wParam: the item the mouse released on
#define CBLB_CANCEL 0x01BB   // a press outside the list, or the capture was taken away

// The id Windows gives a combo box's list.
#define CB_LIST_CONTROL_ID 1000
