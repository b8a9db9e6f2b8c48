#pragma once
#include "lib/list.h"
