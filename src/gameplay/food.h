#pragma once
// A marker component the screen setup may place; it carries nothing and does nothing.
#include "platform/core/object.h"

class Food : public Behaviour {};
