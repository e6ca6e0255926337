// The plain request box for errors that leave the program unable to show its
// own requesters, and a yes/no question: each a small window of its own
// (with its own connection, so any thread may show one). Without a display
// the texts go to the error stream.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window_system.h"
#include "toolkit/toolkit.h"

namespace {

void EnsureFonts() {
  if (!GuiFont.hfont) CreateInterfaceFonts(0);
}

// Greedy word wrap of one paragraph to a width in GuiFont.
void WrapInto(const std::u16string& para, int width, std::vector<std::u16string>& lines) {
  std::u16string line;
  size_t i = 0;
  if (para.empty()) { lines.push_back(u""); return; }
  while (i < para.size()) {
    size_t j = para.find(u' ', i);
    if (j == std::u16string::npos) j = para.size();
    std::u16string word = para.substr(i, j - i);
    std::u16string trial = line.empty() ? word : line + u" " + word;
    if (!line.empty() && MeasureText(trial.c_str(), &GuiFont) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = trial;
    }
    i = j + 1;
  }
  lines.push_back(line);
}

// Shows the text with one or two buttons; returns the index of the button
// pressed (0 first), or -1 when no window could be opened.
int RunBox(const std::u16string& caption, const std::u16string& text, int symbol,
           const char16_t* first, const char16_t* second) {
  EnsureFonts();
  const int W = 440, textX = 100, textW = W - textX - 24;
  std::vector<std::u16string> lines;
  size_t s = 0;
  for (;;) {
    size_t e = text.find(u'\n', s);
    WrapInto(text.substr(s, e == std::u16string::npos ? std::u16string::npos : e - s), textW, lines);
    if (e == std::u16string::npos) break;
    s = e + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  int lh = GuiFont.height + GuiFont.height / 5 + 2;
  int H = std::max(60 + 73, 40 + int(lines.size()) * lh + 24) + 44;
  std::vector<uint8_t> background(size_t(W) * H * 4);
  for (size_t i = 0; i < size_t(W) * H; i++) {
    background[i * 4 + 0] = GroupFrameColor[2];
    background[i * 4 + 1] = GroupFrameColor[1];
    background[i * 4 + 2] = GroupFrameColor[0];
  }
  ToolkitWindow* win = OpenToolkitWindow(caption.c_str(), background.data(), W, H, 0, 0, ToolkitWindowFramed);
  if (!win) return -1;
  GadgetList* list = NewGadgetList(4);
  if (!list) { DestroyToolkitWindow(win); return -1; }
  int bw = 93, by = H - 36;
  int nButtons = second ? 2 : 1;
  int bx = W - 16 - nButtons * (bw + 8) + 8;
  AddImageButton(list, bx, by, bw, 24, 100, nullptr, nullptr, nullptr, nullptr);
  if (second) AddImageButton(list, bx + bw + 8, by, bw, 24, 101, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 100, first);
  if (second) MakeTextButtonImages(list, 101, second);
  SetGadgetState(list, 100, GadgetShown);
  SetGadgetState(list, 101, GadgetShown);
  BlitImage(win, SkinMessageSymbols[symbol], 18, 20, 68, 73, BlitRgb24 | BlitNoInvalidate, nullptr);
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  for (size_t i = 0; i < lines.size(); i++)
    DrawFontText(win, lines[i].c_str(), &GuiFont, textX, 28 + int(i) * lh);
  SetFontColor(&GuiFont, saved);
  for (int i = 0; i < list->count; i++) DrawGadget(win, list, i);
  InvalidateArea(win, 0, 0, W, H);
  ShowToolkitWindow(win, WsShowNormal);
  int result = -2;
  GadgetEvent ev;
  while (result == -2) {
    WaitGadgetEvent(&ev, win, list, 0);
    if (ev.kind == -1) {
      result = 0;  // a blocking wait only comes back empty when the display is gone
    } else if (ev.kind == EventLeftUp && ev.gadget >= 0) {
      int id = list->gadgets[ev.gadget].id;
      if (id == 100) result = 0;
      if (id == 101) result = 1;
    } else if (ev.kind == EventKeyDown && ev.value == WsKeyReturn) {
      result = 0;
    } else if (ev.kind == EventKeyDown && ev.value == WsKeyEscape) {
      result = second ? 1 : 0;
    } else if (ev.kind == EventClose) {
      WindowClosing = 0;  // the box's own close is not the program's
      result = second ? 1 : 0;
    } else if (ev.kind == EventTick) {
      RefreshWindow(win);
    }
  }
  FreeButtonImages(list, 100);
  FreeButtonImages(list, 101);
  FreeGadgetList(list);
  DestroyToolkitWindow(win);
  return result;
}

}  // namespace

int ShowRequestBox(ToolkitWindow*, const char16_t* t1, const char16_t* t2, const char16_t* t3,
                   const char16_t* t4) {
  std::u16string text;
  for (const char16_t* t : {t1, t2, t3, t4}) {
    if (!text.empty() || t != t1) text += u'\n';
    text += t ? t : u"";
  }
  if (text.size() > 2535) text.resize(2535);
  if (RunBox(u"Request:", text, 0, u"Ok", nullptr) < 0)
    std::fprintf(stderr, "Request:\n%s\n", ToUtf8(text).c_str());
  return 1;  // Ok
}

int ShowQuestionBox(const char16_t* text, const char16_t* yes, const char16_t* no) {
  int r = RunBox(u"Question", text ? text : u"", 1, yes ? yes : u"Yes", no ? no : u"No");
  if (r < 0) {
    std::fprintf(stderr, "%s\n", ToUtf8(text ? text : u"").c_str());
    return 0;
  }
  return r == 0 ? 1 : 0;
}
