#include "UserPrivate.h"

void UserRegisterButtonClass() {}
