#pragma once
#include "lib/reader.h"
