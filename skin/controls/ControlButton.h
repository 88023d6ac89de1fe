// The skinned push button with its platform part; declared with its base.
#pragma once

#include "skin/controls/ControlButtonBase.h"
