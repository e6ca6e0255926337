// The rules of the symbol styles of class 122 as constant data: which
// feature gets which picture of the data folder's "symbols" folder, and at
// which scales. Pictures are drawn at their own pixel size.
#pragma once
#include <cstddef>

enum class SymbolKind { kPoint, kPointNoOverlap, kLinePattern };

// A label drawn with a symbol; it always shows the local name.
struct SymbolText {
  const char* fontset;
  const char* size;
  const char* fill;
  const char* dy;  // nullptr: none
};

struct SymbolRule {
  const char* filter;
  long long maxScale;
  long long minScale;   // 0: none
  const char* picture;  // file name below "symbols/", or nullptr
  SymbolKind kind;
  const SymbolText* text;  // or nullptr
};

struct SymbolStyle {
  const char* name;
  const SymbolRule* rules;
  size_t ruleCount;
};

extern const SymbolStyle kStationsStyle;
extern const SymbolStyle kSymbolsStyle;
extern const SymbolStyle kSustenanceStyle;
extern const SymbolStyle kEducationStyle;
extern const SymbolStyle kTransportationStyle;
extern const SymbolStyle kFinancialStyle;
extern const SymbolStyle kHealthcareStyle;
extern const SymbolStyle kEntertainmentStyle;
extern const SymbolStyle kTourismStyle;
extern const SymbolStyle kAerialwaysStyle;
extern const SymbolStyle kCliffsStyle;

// All of them, in writing order (for checks of the data folder's pictures).
extern const SymbolStyle* const kAllSymbolStyles[11];
