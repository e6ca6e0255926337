#include "databuilder.h"
int MakeWorldFilesFromTopoJson(const std::string&, const std::string&) { return -1; }
int DrawSymbolPictures(const std::string&) { return 0; }
std::vector<std::string> SymbolPictureNames() { return {}; }
int WriteBackgroundRasters(const std::string&, const std::string&) { return 0; }
int WriteDemoExtract(const std::string&) { return -1; }
