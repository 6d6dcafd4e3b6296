#include "UserPrivate.h"

void UserRegisterToolTipClass() {}
