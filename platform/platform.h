// platform/ holds the system services (files, text, X11, images, JPEG XL); includes none of ours.
//
// Platform services the rest of the program calls: the registry file, shell
// folders, text conversion, paths, processes, CPU flags, the application lock
// and image primitives. Only platform/ touches POSIX, Xlib and the registry
// file; everything else goes through these functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// ---- Editions ---------------------------------------------------------------
#ifndef TV_EDITION
#error "TV_EDITION must be defined by the build (2 top, 1 middle, 0 base)"
#endif
constexpr int kEdition = TV_EDITION;            // 2 "Meridian Apex", 1 "Meridian", 0 base
constexpr bool kTopEdition = (TV_EDITION == 2);
constexpr int kRenderWorkerCount = kTopEdition ? 15 : 1;

// ---- Text -------------------------------------------------------------------
// Records hold UTF-16 as char16_t; UTF-8 is used only at the edges (file
// names, Mapnik, SQLite, FreeType). Number formatting never follows the
// locale: the program never calls setlocale.
// Checked conversions: false on invalid input (a lone surrogate, a broken
// UTF-8 sequence); `out` is then left empty.
bool Utf16ToUtf8(std::u16string_view in, std::string& out);
bool Utf8ToUtf16(std::string_view in, std::u16string& out);
// Lenient conversions: invalid units become U+FFFD.
std::string ToUtf8(std::u16string_view in);
std::u16string ToUtf16(std::string_view in);
// Length of a NUL-terminated UTF-16 text, at most `cap` units.
size_t U16Length(const char16_t* s, size_t cap = SIZE_MAX);
// Copies a NUL-terminated text into a fixed array of `cap` units; false
// (and an empty destination) when it does not fit with its NUL.
bool U16Copy(char16_t* dst, size_t cap, std::u16string_view src);
// Locale-independent number parsing: false unless the whole text is a number.
bool ParseDouble(std::string_view text, double& out);
bool ParseInt(std::string_view text, long long& out);
// Locale-independent fixed-point text ("-12.50" for -12.5 with 2 decimals);
// empty only for values that do not fit 400 characters.
std::string FormatFixed(double value, int decimals);
// A small printf for the UTF-16 format texts of the UI text table: %d and %f
// with the flag "0", a width and a precision; "%%" prints "%". Arguments are
// taken in order, integers from `ints` for %d and doubles from `reals` for
// %f. The result is cut to fit `out` (`cap` units with the terminator).
void FormatNumberText(char16_t* out, size_t cap, const char16_t* format, const int* ints,
                      const double* reals);

// ---- Paths ------------------------------------------------------------------
// The one place where '\' of the Windows path templates becomes '/'.
std::string NativePath(std::u16string_view windowsPath);
std::string NativePath(std::string_view windowsPathUtf8);
// A user-given name (map name, archive entry, payload file) that stays inside
// its folder: not empty, no '/', '\', NUL, no "." or "..".
bool IsPlainFileName(std::string_view name);
// Joins folder and name with exactly one '/'.
std::string JoinPath(std::string_view folder, std::string_view name);

// ---- Registry stand-in ------------------------------------------------------
// A plain text file holds the registry keys the program reads, e.g.
//   [SOFTWARE\Quennark\Tervisol\DataBase]
//   DATABASEDIR=/path/to/data/
// Keys and value names are matched exactly (case-insensitively, as Windows).
enum RegistryResult {
  kRegOk = 0,
  kRegKeyMissing = -1,    // the key does not exist (or the file is missing)
  kRegValueMissing = -2,  // the key exists, the value does not
  kRegValueTooLong = -3,  // the value does not fit the caller's buffer
  kRegWriteFailed = -4,
};
// Default: the program folder's "registry.ini". Tests point it elsewhere.
void SetRegistryFilePath(const std::string& path);
std::string GetRegistryFilePath();
// Reads a string value into `out` (capacity `outUnits`, NUL-terminated).
int RegistryReadString(std::u16string_view key, std::u16string_view valueName,
                       char16_t* out, size_t outUnits);
// Writes (creating key and file as needed); the file is replaced atomically.
int RegistryWriteString(std::u16string_view key, std::u16string_view valueName,
                        std::u16string_view value);
// Key and value names the program uses.
inline constexpr char16_t kRegKeyDataBase[] = u"SOFTWARE\\Quennark\\Tervisol\\DataBase";
inline constexpr char16_t kRegKeySatellite[] = u"SOFTWARE\\Quennark\\Orlanthe\\Dowlemere\\Brillwent2";
inline constexpr char16_t kRegKeyInstall[] = u"SOFTWARE\\Quennark\\Tervisol\\14.0";
inline constexpr char16_t kRegValueDataBaseDir[] = u"DATABASEDIR";
inline constexpr char16_t kRegValueMapDir[] = u"MapDir";
inline constexpr char16_t kRegValueInstallDir[] = u"INSTALLDIR";
inline constexpr char16_t kRegValueVersion[] = u"VERSION";

// ---- Folders ----------------------------------------------------------------
// Every folder comes back with a trailing '/'. Empty string on failure.
std::string UserAppDataFolder();    // $XDG_DATA_HOME or ~/.local/share
std::string CommonAppDataFolder();  // shared application data (see README)
std::string TempFolder();           // private per-user folder, mode 0700
// This process's own folder of map definitions inside the temporary folder
// (made once with mkdtemp, removed with its files at exit), so that two
// renders at once never read each other's files. Empty when it cannot be made.
std::string DefinitionsFolder();
// Removes the definitions folders of processes that no longer run; the
// number removed.
int RemoveStaleDefinitionFolders();
std::string ProgramFolder();        // folder of the running executable
// The system's installed fonts (the folder the font list is built from);
// TERVISOL_FONTS_FOLDER overrides it for tests.
std::string SystemFontsFolder();
// Overrides for tests and for the set-up (empty string restores the default).
void SetUserAppDataFolder(const std::string& folder);
void SetCommonAppDataFolder(const std::string& folder);
void SetProgramFolder(const std::string& folder);
bool MakeFolders(const std::string& path);  // like mkdir -p; true when it exists

// ---- Files replaced whole ------------------------------------------------------
// A save takes the place of the old file only once it is whole: the bytes go
// to a new temporary file beside `path`, every write, the flush, the sync to
// the disk and the close are checked, and then it is renamed over the old
// file, which stays byte for byte as it was until that moment (and after a
// failure). A `path` that is a symbolic link has the file it names replaced;
// a replaced file keeps its permissions.
//
// The temporary is "<name>.tmp~<pid>.<counter>" (the process id and a counter,
// so that two processes or threads never share one); for a name too long to
// take that ending within the file system's limit of 255 bytes, the start of
// the name and a hash of all of it stand for it. A save removes what earlier
// saves of its file left when their process was killed (never what a running
// process is writing).
struct ReplacingFile {
  std::FILE* file = nullptr;  // null once ended, or for a reserved name
  std::string path;           // the file to replace
  std::string temp;           // the temporary file beside it
  bool failed = false;        // a write failed: the end removes the file
  // false: the caller syncs (SyncFileSystemOf), and removes what killed saves
  // left (RemoveStaleTemporaries): for the many small files of one job.
  bool sync = true;

  ReplacingFile() = default;
  // Left without its end (an early return, an exception): the handle is
  // closed and the temporary removed; the old file stays.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
};
// Creates the temporary file; false (nothing created) when it cannot be.
bool BeginReplacingFile(ReplacingFile& file, const std::string& path);
// The same for a library that writes the file by its name (`file.temp`):
// the name is created empty and closed; EndReplacingFile syncs it.
bool ReserveReplacingName(ReplacingFile& file, const std::string& path);
// false once any write has failed; later writes do nothing.
bool WriteReplacingFile(ReplacingFile& file, const void* data, size_t size);
// With `keep` and every write done: flush, sync, close, rename and sync the
// folder, 0. Otherwise, or when any of them fails, the temporary file is
// removed, the old file stays, -1.
int EndReplacingFile(ReplacingFile& file, bool keep);
// `count` pieces as one file. 0 or -1.
int WriteFileReplacing(const std::string& path, const void* const* parts, const size_t* sizes,
                       int count);
// The same without the sync to the disk, for the many small files of a job
// that syncs them together (tiles): still whole or absent, never cut.
int WriteFileReplacingUnsynced(const std::string& path, const void* const* parts,
                               const size_t* sizes, int count);
// Writes what the file system holding `path` has not yet written to the
// disk (syncfs). 0 or -1.
int SyncFileSystemOf(const std::string& path);
// Removes the temporary files that saves into `folder` of files whose names
// begin with `namePrefix` (empty: every file) left behind when their process
// ended first, and those in the folders up to `folderLevels` levels below it
// as well; never those of a process that still runs. The number removed.
int RemoveStaleTemporaries(const std::string& folder, std::string_view namePrefix,
                           int folderLevels);
// The steps of a save, each a point where the tests make it fail: `after`
// more passes of the step go through, then the next `count` fail (count 0
// disarms; platform/armed_fault.h).
enum class WriterStep { Write, Flush, Sync, Close, Rename, FolderSync };
constexpr int kWriterStepCount = 6;
void InjectWriterFaults(WriterStep step, int after, int count);

// ---- System -----------------------------------------------------------------
// Primary Windows language id of the system language: 7 German, 9 English,
// 12 French, 16 Italian, other values for other languages.
uint16_t QuerySystemLanguageId();
bool CpuSupportsAvx512f();
bool CpuSupportsAvx2();
// Opens a file or address with the desktop's viewer (xdg-open), not waiting.
// 0 when xdg-open was started, -1 when it could not be (not installed).
int OpenWithDesktop(const std::string& pathOrUrl);
// The same, for callers that want to learn later whether the viewer came up:
// a ticket (> 0) for DesktopOpenerState, or -1 when xdg-open could not be
// started at all.
int StartDesktopOpener(const std::string& pathOrUrl);
enum DesktopOpenerStates {
  kOpenerUnknown = -1,   // no such ticket (or too old: only the last 16 are kept)
  kOpenerRunning = 0,    // xdg-open has not ended yet (some viewers keep it waiting)
  kOpenerSucceeded = 1,  // it ended with status 0
  kOpenerFailed = 2,     // it ended with another status or a signal (the viewer failed ...)
  kOpenerNoViewer = 3,   // it ended with status 3: no program for the file's type
};
// Never blocks. `milliseconds` (optional) receives how long xdg-open ran
// once it has ended.
int DesktopOpenerState(int ticket, int* milliseconds = nullptr);
// Runs a program with an argument vector and waits: `program` is argv[0]
// (searched in PATH unless it holds a '/'), `args` are the arguments after
// it, passed verbatim (no shell); stdin is /dev/null. Returns the exit code,
// 128 + the signal number when a signal ended it, or -1 when it could not be
// started.
int RunProgramAndWait(const std::string& program, const std::vector<std::string>& args);
// Whether the process `pid` (taken from a name one of our processes gave a
// file or folder) has ended: false while it runs, and for a process we may
// not ask about (another user's), which is left its files.
bool ProcessHasEnded(long pid);
// The top edition's OpenMP runtime reads from the environment, as it
// loads, how long its idle threads spin before they sleep. Called first in
// main: when nothing set it, sets a short spin and runs the process again
// with the same arguments (returns only when that is not needed or fails).
void ShortenOpenMpSpinning(char** argv);
// Screen size of the primary display; false when there is no display.
bool PrimaryScreenSize(int& width, int& height);
// The virtual screen, which holds every monitor: its left and top edge and
// its size. On X the root window spans all monitors, starting at 0, 0.
// false when there is no display.
bool VirtualScreenRect(int& left, int& top, int& width, int& height);
void SleepMilliseconds(int ms);
// The cores the calling thread may run on (its affinity mask, as taskset or
// a container's CPU set leaves it), at least 1. Parallel work is sized to
// these, not to the cores online: under taskset -c 4-7 the process has four.
int UsableCoreCount();
// Under an address-space limit (ulimit -v), keeps the address space the
// process reserves without using it (heap arenas for every thread, thread
// stacks of the stack limit's size) small enough to leave the limit to the
// maps. Without a limit nothing changes. Call first thing, before any
// thread starts.
void FitReservationsToAddressLimit();
// Whether the process runs under an address-space limit (RLIMIT_AS).
bool UnderAddressSpaceLimit();
// Probes how many of `wanted` threads with stacks of `stackBytes` (0: the
// default) the system gives at once: none near the user's process limit
// (RLIMIT_NPROC). There a thread that ended counts against the limit a
// while longer (some milliseconds, on a busy machine far more), and the
// threads started after the probe could find the probe's own still taken;
// with room to spare they cannot.
int ThreadsTheSystemGives(int wanted, size_t stackBytes);

// ---- Application lock -------------------------------------------------------
// The one application lock, re-entrant like a critical section.
extern std::recursive_mutex AppLock;
// Held while threads are counted and started where another start must not
// take the slots in between (under a limit of processes): the OpenMP
// runtime ends the process when it cannot start a thread its team asks
// for, so a team's threads are counted and started under it, and so are
// the other thread starts of the renders and exports.
extern std::mutex ThreadStartLock;

// ---- Image primitives -------------------------------------------------------
// Stand-ins for the image kit: 8-bit 4-channel and 1-channel images, rows of
// `stride` bytes (also for float images). Borders are replicated. Results: 0,
// or -1 for bad arguments (null, empty sizes, short strides, in-place box
// filter) or no memory.
// Resizes: linear (two taps), super-sampling (area average; 2:1 gives the
// exact mean of each 2 x 2 block, rounded half up) and Lanczos with two lobes
// (four taps, no widening on reduction). Pixel centres are aligned; 8-bit
// results are rounded and clamped. src and dst must not overlap.
enum ResizeMethod : int { kResizeLinear, kResizeSuper, kResizeLanczos2 };
// Resizes src (sw x sh) onto dst (dw x dh); channels 1, 3 or 4 (8-bit).
int ResizeImage8(const uint8_t* src, int sw, int sh, int sstride, uint8_t* dst, int dw,
                 int dh, int dstride, int channels, ResizeMethod method);
// One-channel float resize (Lanczos with two lobes, linear or super-sampling);
// strides in bytes, multiples of 4.
int ResizeImage32f(const float* src, int sw, int sh, int sstride, float* dst, int dw,
                   int dh, int dstride, ResizeMethod method);
// The two-lobe Lanczos kernel the resizers weigh their taps with
// (kResizeLanczos2).
double LanczosTwo(double t);
// Box filter (mean of a kw x kh window centred on each pixel) on one byte
// channel, border replicated. The window of (x, y) spans columns
// x - (kw - 1) / 2 .. x + kw / 2 (likewise rows); the mean is rounded half up,
// (sum + area / 2) / area. src and dst must be different buffers.
int BoxFilter8(const uint8_t* src, int sstride, uint8_t* dst, int dstride, int w, int h,
               int kw, int kh);
void FillRect8C4(uint8_t* dst, int stride, int x, int y, int w, int h, const uint8_t value[4]);
void CopyRect8C4(const uint8_t* src, int sstride, int sx, int sy, uint8_t* dst, int dstride,
                 int dx, int dy, int w, int h);
void MinMax8(const uint8_t* src, int stride, int w, int h, uint8_t& minValue, uint8_t& maxValue);
void* AlignedAlloc(size_t bytes);  // 64-byte aligned; freed with AlignedFree
void AlignedFree(void* p);
