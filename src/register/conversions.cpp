#include "register/conversions.h"
