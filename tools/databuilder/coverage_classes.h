// Layer class -> the regional themes its layers read (coverage_classes.cpp).
#pragma once
extern const char* const LayerClassThemes[123];
