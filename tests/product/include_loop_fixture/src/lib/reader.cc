#include "lib/reader.h"
#include "lib/list.h"
