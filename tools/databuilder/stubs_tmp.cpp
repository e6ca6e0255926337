/*
 * Placeholder definitions that do no work: both ignore their arguments and return -1, the failure
 * value.
 */
#include "databuilder.h"
int MakeWorldFilesFromTopoJson(const std::string&, const std::string&) { return -1; }
int WriteDemoExtract(const std::string&) { return -1; }
