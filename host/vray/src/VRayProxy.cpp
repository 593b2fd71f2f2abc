#include "vray.h"
