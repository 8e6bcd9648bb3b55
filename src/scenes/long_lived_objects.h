#pragma once
// The objects that live for the whole run, created with the run's first screen.
void CreateLongLivedObjects();
