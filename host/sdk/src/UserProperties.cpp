#include "maxsdk.h"
