#include "UserPrivate.h"

void UserRegisterUpDownClass() {}
