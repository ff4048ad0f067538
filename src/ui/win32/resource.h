// Resource identifiers shared by res/corvane.rc and the code. Kept free of C++ so the resource
// compiler can read it.
#pragma once

#define IDI_CORVANE 1
