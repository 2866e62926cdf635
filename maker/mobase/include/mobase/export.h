// Symbol visibility of the maker's shared libraries.
#pragma once
#define MO_EXPORT __attribute__((visibility("default")))
