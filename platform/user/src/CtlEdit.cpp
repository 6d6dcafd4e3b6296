#include "UserPrivate.h"

void UserRegisterEditClass() {}
