#include "gameplay/food.h"
