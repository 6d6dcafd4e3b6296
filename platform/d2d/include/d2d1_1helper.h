#pragma once
#include "d2d1helper.h"
