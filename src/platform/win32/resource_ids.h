#pragma once
// Resource identifiers shared by saver.rc and the code.

#define IDI_SAVER 1
