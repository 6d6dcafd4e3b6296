#include "UserPrivate.h"

void UserRegisterMenuClass() {}
