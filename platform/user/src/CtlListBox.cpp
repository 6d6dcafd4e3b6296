#include "UserPrivate.h"

void UserRegisterListBoxClass() {}
