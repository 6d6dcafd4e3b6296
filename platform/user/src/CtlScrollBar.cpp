#include "UserPrivate.h"

void UserRegisterScrollBarClass() {}
