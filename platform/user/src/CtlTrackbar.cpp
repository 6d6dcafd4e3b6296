#include "UserPrivate.h"

void UserRegisterTrackbarClass() {}
