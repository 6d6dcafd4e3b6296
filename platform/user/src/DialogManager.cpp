#include "UserPrivate.h"

void UserRegisterDialogClass() {}
