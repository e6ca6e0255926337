// Program entry.
#include "core/core.h"

int TervisolMain();

int main() { return TervisolMain(); }
