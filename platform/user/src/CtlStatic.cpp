#include "UserPrivate.h"

void UserRegisterStaticClass() {}
