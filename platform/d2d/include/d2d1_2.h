#pragma once
#include "d2d1.h"
