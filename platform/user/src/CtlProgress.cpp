#include "UserPrivate.h"

void UserRegisterProgressClass() {}
