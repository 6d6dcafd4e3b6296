#include "UserPrivate.h"

void UserRegisterComboBoxClass() {}
