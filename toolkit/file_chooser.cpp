// The open and save file chooser: our own requester in the main window with
// the folder's subfolders and the files its filter admits (case-insensitive
// patterns), folder navigation, a name field, the filter choice and Ok /
// Cancel. Opening needs an existing file; saving over one asks first.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window_system.h"
#include "toolkit/toolkit.h"

namespace {

// Runs a modal requester in the main window that ends with a chosen path or a cancel.
// ChooseFileInto cuts the caller's buffer to its folder part, RunChooser builds the gadgets and
// loops on their events, and clicks and keys lead to Navigate, SetName or Accept. These change the
// shared state C and repaint what depends on it. A change of folder or filter goes through Refill,
// which reads the directory, resets the scroller and redraws. The drawing helpers need C.list, so
// they may run only between its creation and its release in RunChooser.
constexpr int kW = 540, kH = 446, kRows = 14, kRowH = 20;
constexpr int kListId = 203, kScrollerId = 200, kNameId = 300, kFilterId = 301;

struct Entry {
  std::u16string name;
  bool folder;
};

// filterNames and filterPatterns run in parallel and filter indexes both. The name array is the
// live edit buffer of the text field, so it must stay in place while the requester is open, and
// its 512 units must agree with the size given to AddTextField.
struct ChooserState {
  int left = 0, top = 0;
  std::string folder;  // UTF-8, ends in '/'
  std::vector<Entry> entries;
  std::vector<std::u16string> filterNames, filterPatterns;
  int filter = 0;
  GadgetList* list = nullptr;
  char16_t name[512] = {0};
  std::u16string status;
} C;

// Folds A to Z only. It serves the sort order, where accented letters therefore follow their code
// values.
std::u16string LowerCopy(const std::u16string& s) {
  std::u16string r = s;
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

// Tries the patterns of the chosen filter one by one, split at semicolons and freed of leading
// spaces: "*.png; *.jpg" is tested as "*.png" and then "*.jpg". Empty pieces are skipped, and with
// no filter at all each name passes.
bool Matches(const std::u16string& name) {
  if (C.filterPatterns.empty()) return true;
  const std::u16string& pats = C.filterPatterns[size_t(C.filter)];
  size_t s = 0;
  for (;;) {
    size_t e = pats.find(u';', s);
    std::u16string one = pats.substr(s, e == std::u16string::npos ? std::u16string::npos : e - s);
    while (!one.empty() && one.front() == u' ') one.erase(0, 1);
    if (!one.empty() && MatchFilePattern(one.c_str(), name.c_str())) return true;
    if (e == std::u16string::npos) return false;
    s = e + 1;
  }
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as neither folder nor file.
bool IsDir(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsFile(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder that cannot be opened gives an empty listing plus the ".." entry, so the user can still
// go back up.
void ReadFolder() {
  C.entries.clear();
  std::vector<Entry> folders, files;
  if (DIR* d = opendir(C.folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;  // "." "..", and hidden entries
      std::u16string n = ToUtf16(e->d_name);
      // The names can be joined directly because C.folder ends in a slash. Folders skip the
      // filter, otherwise "*.png" would hide the way to deeper folders.
      if (IsDir(C.folder + e->d_name)) folders.push_back({n, true});
      else if (Matches(n)) files.push_back({n, false});
    }
    closedir(d);
  }
  auto byName = [](const Entry& a, const Entry& b) { return LowerCopy(a.name) < LowerCopy(b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // The scan above drops names with a leading dot, so the parent entry is put in by hand, ahead of
  // the sorted folders and files. The root has no parent and gets none.
  if (C.folder != "/") C.entries.push_back({u"..", true});
  for (auto& f : folders) C.entries.push_back(f);
  for (auto& f : files) C.entries.push_back(f);
}

int ListX() { return C.left + 18; }
int ListY() { return C.top + 74; }
// 540 - 68 gives 472 pixels, which ends the list at left + 490 and leaves room for the scroller at
// left + 504.
int ListW() { return kW - 68; }

void DrawList() {
  uint8_t* fill = SkinTrackFillPixel;
  // The whole area is cleared first, so rows beyond the last entry and remains of the former
  // listing vanish.
  FillRectangle(MainWindow, ListX(), ListY(), ListW(), kRows * kRowH, fill[0], fill[1], fill[2]);
  int top = GetScrollerTop(C.list, kScrollerId);
  // GuiFont is shared by the whole interface, so its colour is saved here and put back at the end.
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, 0x202020);
  std::u16string current(C.name);
  for (int r = 0; r < kRows; r++) {
    int i = top + r;
    if (i < 0 || i >= int(C.entries.size())) break;
    const Entry& e = C.entries[size_t(i)];
    // The selection is not stored anywhere: the highlighted row is the file whose name equals the
    // name field. A name typed in full is thus highlighted at the next redraw.
    if (!e.folder && e.name == current)
      FillRectangle(MainWindow, ListX(), ListY() + r * kRowH, ListW(), kRowH, 154, 151, 152);
    // Folders show a trailing slash. A name wider than 452 pixels loses characters at its end
    // until it fits, with at least one kept; the entry itself stays whole.
    std::u16string shown = e.folder ? e.name + u"/" : e.name;
    while (shown.size() > 1 && MeasureText(shown.c_str(), &GuiFont) > ListW() - 20) shown.pop_back();
    DrawFontText(MainWindow, shown.c_str(), &GuiFont, ListX() + 8, ListY() + r * kRowH + 5);
  }
  SetFontColor(&GuiFont, saved);
}

void DrawFolderLine() {
  int x = C.left + 22, y = C.top + 48, w = kW - 44;
  FillRectangle(MainWindow, x, y, w, 18, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
  std::u16string text = ToUtf16(C.folder);
  // A status message takes the place of the folder path until C.status is cleared. Text that is
  // too wide is cut at the front, because the last part of a path tells the user more.
  if (!C.status.empty()) text = C.status;
  while (text.size() > 1 && MeasureText(text.c_str(), &GuiFont) > w) text.erase(0, 1);
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, C.status.empty() ? Rgb3(ButtonTextColor) : 0xFF6060);
  DrawFontText(MainWindow, text.c_str(), &GuiFont, x, y + 3);
  SetFontColor(&GuiFont, saved);
}

void OnScroll() { DrawList(); }

void Refill() {
  ReadFolder();
  // An empty root folder has no entries, not even "..", so the total is raised to 1 to keep the
  // scroller's range from being zero.
  int total = std::max(1, int(C.entries.size()));
  int i = FindGadget(C.list, kScrollerId);
  if (i >= 0) {
    Gadget& g = C.list->gadgets[i];
    EraseGadget(MainWindow, C.list, i);
    g.scrollTotal() = total;
    // A row offset from the former listing means nothing in the new one, so the scroller goes back
    // to the start. This must precede DrawList, which reads its first row from there.
    g.scrollTop() = 0;
    g.knobPos() = 0;
    DrawGadget(MainWindow, C.list, i);
  }
  DrawFolderLine();
  DrawList();
}

// Writes into the buffer the text field edits, cutting at 511 units to leave room for the
// terminator. The cursor goes to the end and the text scroll to 0, so neither points past a
// shorter name.
void SetName(const std::u16string& n) {
  size_t k = std::min(n.size(), size_t(511));
  std::memcpy(C.name, n.data(), k * sizeof(char16_t));
  C.name[k] = 0;
  Gadget* g = GadgetById(C.list, kNameId);
  if (g) { g->cursor() = int(k); g->textScroll() = 0; }
  DrawGadget(MainWindow, C.list, FindGadget(C.list, kNameId));
}

// The argument may refer to a name inside C.entries, which Refill clears, so it must not be used
// after that call.
void Navigate(const std::u16string& folderName) {
  if (folderName == u"..") {
    // The closing slash is removed first, so that the search finds the one before it:
    // "/home/pics/" becomes "/home/pics", the slash is at 5, and "/home/" remains.
    std::string f = C.folder.substr(0, C.folder.size() - 1);
    size_t cut = f.rfind('/');
    C.folder = cut == std::string::npos ? "/" : f.substr(0, cut + 1);
  } else {
    C.folder += ToUtf8(folderName) + "/";
  }
  C.status.clear();
  Refill();
}

// 1: accepted (result in `out`); 0: stay open.
int Accept(int mode, std::u16string& out, size_t capacity) {
  std::u16string name(C.name);
  while (!name.empty() && name.back() == u' ') name.pop_back();
  // An empty name keeps the requester open without a message.
  if (name.empty()) return 0;
  // A name that begins with a slash is taken as a full path. Anything else is relative to the
  // current folder, so "sub/a.txt" works too.
  std::string full = name[0] == u'/' ? ToUtf8(name) : C.folder + ToUtf8(name);
  // Naming a folder enters it instead of accepting it, in both modes. The slash is added because
  // the other methods rely on C.folder ending in one.
  if (IsDir(full)) {
    C.folder = full.back() == '/' ? full : full + "/";
    SetName(u"");
    C.status.clear();
    Refill();
    return 0;
  }
  size_t slash = full.rfind('/');
  // The folder part must exist already, since nothing here creates folders. This mostly concerns
  // typed paths such as "new/a.txt".
  if (slash != std::string::npos && !IsDir(full.substr(0, slash + 1))) {
    C.status = ToolkitText(kChooserNoFolder);
    DrawFolderLine();
    return 0;
  }
  if (mode == 1 && !IsFile(full)) {
    C.status = ToolkitText(kChooserNoFile);
    DrawFolderLine();
    return 0;
  }
  if (mode == 0 && IsFile(full)) {
    std::u16string q = ToUtf16(full) + u"\n" + ToolkitText(kChooserReplace);
    // Answering no returns to the requester with the typed name untouched.
    if (!ShowQuestionBox(q.c_str(), ToolkitText(kChooserYes), ToolkitText(kChooserNo))) return 0;
  }
  out = ToUtf16(full);
  // The terminator needs a unit of its own: with a capacity of 260, a path of 259 units passes and
  // one of 260 is refused. The copy in ChooseFileInto relies on this test.
  if (out.size() + 1 > capacity) {
    C.status = ToolkitText(kChooserPathTooLong);
    DrawFolderLine();
    return 0;
  }
  return 1;
}

// Reads pairs of zero-terminated strings, a name and then its patterns, up to an empty name:
// "Images\0*.png;*.jpg\0\0" gives one pair. A null filter leaves both lists empty.
void ParseFilter(const char16_t* filter) {
  C.filterNames.clear();
  C.filterPatterns.clear();
  if (!filter) return;
  const char16_t* p = filter;
  while (*p) {
    std::u16string name(p);
    p += name.size() + 1;
    std::u16string pattern(p);
    p += pattern.size() + 1;
    C.filterNames.push_back(name);
    // An empty pattern would admit nothing in Matches, so it is replaced by one that admits
    // everything.
    C.filterPatterns.push_back(pattern.empty() ? u"*" : pattern);
    if (!*p) break;
  }
}

int RunChooser(const std::u16string& startFolder, const char16_t* filter, int mode, std::u16string& out,
               size_t capacity) {
  if (!MainWindow) return 0;
  ParseFilter(filter);
  // C outlives the call, so the filter, message and name of an earlier use are reset here.
  C.filter = 0;
  C.status.clear();
  C.name[0] = 0;
  std::string start = NativePath(startFolder);
  // Without a usable start folder the chooser begins in the process's working directory, or at the
  // root if that cannot be found.
  if (start.empty() || !IsDir(start)) {
    char cwd[4096];
    start = getcwd(cwd, sizeof cwd) ? cwd : "/";
  }
  if (start.back() != '/') start += '/';
  C.folder = start;
  // From here on, each way out must call RestoreMapArea, including the early return below.
  SaveAndDimMapArea();
  // Centred over the map area, or by the window's width when the layout has none. With clientX 0
  // and a width of 1000, left is 500 - 270 = 230.
  C.left = MainLayout.clientX + (MainLayout.clientWidth > 0 ? MainLayout.clientWidth : MainWindow->clientWidth) / 2 - kW / 2;
  C.top = (MainWindow->clientHeight - kH) / 2;
  if (C.left < 0) C.left = 0;
  if (C.top < 0) C.top = 0;
  C.list = NewGadgetList(12);
  if (!C.list) {
    ShowRequestBox(MainWindow, ToolkitText(2), ToolkitText(3), ToolkitText(16), ToolkitText(16));
    RestoreMapArea();
    return 0;
  }
  GadgetList* L = C.list;
  int l = C.left, t = C.top;
  AddLabel(L, l + 20, t + 8, 320, 26, GadgetFlagAlignLeft, 1000);
  AddImageButton(L, l + kW - 204, t + kH - 38, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(L, l + kW - 108, t + kH - 38, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  // The total of 1 is a placeholder: the entries are not read yet, and Refill puts in the real
  // number.
  AddScroller(L, l + kW - 36, t + 76, 10, kRows * kRowH - 4, kScrollerId, 0, 1, kRows, 1, SkinVKnobPieces, OnScroll);
  AddArea(L, ListX(), ListY(), ListW(), kRows * kRowH, kListId);
  AddTextField(L, l + 76, t + 374, 250, GadgetFlagAlignLeft, kNameId, C.name, 512, Rgb3(SkinTrackFillPixel));
  AddLabel(L, l + 20, t + 370, 50, 24, GadgetFlagAlignLeft, 1001);
  AddCycle(L, l + kW - 200, t + 369, 180, kFilterId, 0, std::max(1, int(C.filterNames.size())), nullptr);
  MakeTextButtonImages(L, 100, ToolkitText(mode == 1 ? kChooserOpen : kChooserSave));
  MakeTextButtonImages(L, 101, ToolkitText(19));
  std::u16string choices;
  for (size_t i = 0; i < C.filterNames.size(); i++) choices += (i ? u"|" : u"") + C.filterNames[i];
  // The names are joined with bars, as in "Images|All". Without a filter the cycle gadget still
  // gets one choice, to agree with its minimum count of 1.
  if (choices.empty()) choices = u"*";
  MakeCycleImages(L, kFilterId, choices.c_str(), std::max(1, int(C.filterNames.size())));
  for (int id : {100, 101, kScrollerId, kListId, kNameId, kFilterId}) SetGadgetState(L, id, GadgetShown);
  DrawRequesterFrame(l, t, kW, kH);
  DrawRequesterPanel(l + 10, t + 41, kW - 20, kRows * kRowH + 48);
  DrawRequesterPanel(l + 10, t + kRows * kRowH + 93, kW - 20, kH - kRows * kRowH - 103);
  DrawSkinnedFrame(MainWindow, ListX() - 4, ListY() - 4, ListW() + 8, kRows * kRowH + 8, 8,
                   SkinTrackFillPixel[0], SkinTrackFillPixel[1], SkinTrackFillPixel[2], FrameToBackBuffer,
                   SkinListFramePieces);
  DrawGadgetText(MainWindow, L, 1000, ToolkitText(mode == 1 ? kChooserOpenTitle : kChooserSaveTitle),
                 &GuiFontLarge);
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  DrawGadgetText(MainWindow, L, 1001, ToolkitText(kChooserName), &GuiFont);
  SetFontColor(&GuiFont, saved);
  DrawAllGadgets(L);
  // Comes after the frames and gadgets, because the list and folder line are painted on top of
  // them.
  Refill();
  RefreshWindow(MainWindow);
  // -2 means still running, 0 cancelled and 1 accepted. If a quit request ends the loop, -2 is
  // left over and the final return turns it into 0.
  int result = -2;
  GadgetEvent ev;
  while (result == -2 && QuitRequested != 1) {
    WaitGadgetEvent(&ev, MainWindow, L, 0);
    if (ev.kind == -1) { result = 0; break; }
    if (ev.kind == EventTick) { RefreshWindow(MainWindow); continue; }
    if (ev.kind == EventClose || (ev.kind == EventChar && ev.value == 27)) { result = 0; break; }
    if (ev.kind == EventChar && ev.value == 13) {
      if (Accept(mode, out, capacity)) result = 1;
      continue;
    }
    // Ticks, closing and the Enter and Escape keys are dealt with above, as they need no gadget.
    // From here on the index is used to look one up.
    if (ev.gadget < 0) continue;
    int id = L->gadgets[ev.gadget].id;
    if (ev.kind == EventLeftDown && id == kFilterId) {
      // Taken on the press, while the other gadgets act on release. The clamp keeps the index
      // valid for Matches and gives 0 when there are no filters.
      C.filter = std::clamp(GetCycleValue(L, kFilterId), 0, std::max(0, int(C.filterNames.size()) - 1));
      Refill();
      continue;
    }
    if (ev.kind != EventLeftUp) continue;
    if (id == 100) {
      if (Accept(mode, out, capacity)) result = 1;
    } else if (id == 101) {
      result = 0;
    } else if (id == kListId) {
      // A click 65 pixels below the top of the list is in row 65 / 20 = 3; with the scroller at 10
      // that is entry 13.
      int row = (ev.y - ListY()) / kRowH;
      int i = GetScrollerTop(L, kScrollerId) + row;
      if (row < 0 || row >= kRows || i < 0 || i >= int(C.entries.size())) continue;
      const Entry& e = C.entries[size_t(i)];
      // A folder opens at the first click. A file's first click copies its name to the field, and
      // a click on the file already named there accepts it, however much later it comes.
      if (e.folder) {
        Navigate(e.name);
      } else if (e.name == std::u16string(C.name)) {
        if (Accept(mode, out, capacity)) result = 1;
      } else {
        SetName(e.name);
        DrawList();
      }
    }
  }
  // The images are freed by gadget number through the list, so this has to happen before the list
  // itself goes.
  FreeButtonImages(L, 100);
  FreeButtonImages(L, 101);
  FreeCycleImages(L, kFilterId);
  FreeGadgetList(L);
  C.list = nullptr;
  RestoreMapArea();
  RefreshWindow(MainWindow);
  return result == 1 ? 1 : 0;
}

}  // namespace

// The buffer is both input and output. On 1 it holds the accepted path; on 0 it holds the folder
// part alone, unless it was null or had no capacity.
int ChooseFileInto(char16_t* path, size_t capacity, const char16_t* filter, int mode) {
  if (!path || capacity == 0) return 0;
  // The folder part is the start; the cut stays even on Cancel.
  size_t len = U16Length(path, capacity);
  // Ends one past the last slash of either kind: "maps/a.map" gives 5 and leaves "maps/", while a
  // bare file name gives 0 and leaves an empty string.
  size_t cut = 0;
  for (size_t i = 0; i < len; i++)
    if (path[i] == u'/' || path[i] == u'\\') cut = i + 1;
  path[cut < capacity ? cut : capacity - 1] = 0;
  if (mode != 0 && mode != 1) return 0;
  std::u16string out;
  if (!RunChooser(std::u16string(path, cut), filter, mode, out, capacity)) return 0;
  std::memcpy(path, out.c_str(), (out.size() + 1) * sizeof(char16_t));
  if (MainWindow) std::memcpy(MainWindow->chosenFileName, path,
                              std::min(out.size() + 1, size_t(ChosenFileNameUnits)) * sizeof(char16_t));
  return 1;
}

// The first argument is ignored. The buffer must hold ChosenFileNameUnits units, since that is the
// capacity passed on.
int ChooseFile(int, char16_t* path, const char16_t* filter, int mode) {
  return ChooseFileInto(path, ChosenFileNameUnits, filter, mode);
}
