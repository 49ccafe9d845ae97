// A file layer over the system's that reads main database files a piece at a time.
#include "guide/ReadAhead.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

namespace guide {

namespace {

constexpr sqlite3_int64 kPiece = static_cast<sqlite3_int64>(kReadAheadBytes);

// The piece's memory is the process's, not the engine's: no bound on the engine's heap
// (DatabaseHeapBound.h) counts it, so the engine fails no statement it would not fail without.
struct FreeBytes {
  void operator()(char* bytes) const { std::free(bytes); }
};

// An open file: the engine's view first, then the system's file (which lives in the same block
// of memory, after this object, and which this object closes but does not own).
struct AheadFile {
  sqlite3_file base{};
  sqlite3_file* system = nullptr;
  bool mainDatabase = false;
  std::unique_ptr<char, FreeBytes> piece;  // kPiece bytes, made at the first read
  sqlite3_int64 start = 0;                 // where the piece lies in the file
  sqlite3_int64 length = 0;                // its bytes that the file holds; 0: none

  bool covers(sqlite3_int64 offset, int amount) const {
    return length > 0 && offset >= start && offset + amount <= start + length;
  }
  void drop() { length = 0; }

  // Reads the piece that holds `offset`; on a failure there is none.
  void fill(sqlite3_int64 offset) {
    length = 0;
    if (!piece) piece.reset(static_cast<char*>(std::malloc(size_t(kPiece))));
    if (!piece) return;
    start = offset - offset % kPiece;
    const int read = system->pMethods->xRead(system, piece.get(), int(kPiece), start);
    if (read == SQLITE_OK) {
      length = kPiece;
    } else if (read == SQLITE_IOERR_SHORT_READ) {
      // The rest was filled with zeros: only what the file holds is served.
      sqlite3_int64 size = 0;
      if (system->pMethods->xFileSize(system, &size) == SQLITE_OK) {
        length = std::clamp<sqlite3_int64>(size - start, 0, kPiece);
      }
    }
  }
};
static_assert(std::is_standard_layout_v<AheadFile>, "the engine sees the first member");

// Where the system's file lies in an open file's block.
constexpr size_t kSystemOffset = (sizeof(AheadFile) + alignof(std::max_align_t) - 1) /
                                 alignof(std::max_align_t) * alignof(std::max_align_t);

AheadFile& ahead(sqlite3_file* file) {
  return *reinterpret_cast<AheadFile*>(file);
}
sqlite3_file* systemFile(sqlite3_file* file) {
  return ahead(file).system;
}
sqlite3_vfs* systemLayer(sqlite3_vfs* layer) {
  return static_cast<sqlite3_vfs*>(layer->pAppData);
}

// --- The file's calls ---------------------------------------------------------------------------

int fileClose(sqlite3_file* file) {
  AheadFile& f = ahead(file);
  const int closed = f.system->pMethods != nullptr ? f.system->pMethods->xClose(f.system) : 0;
  f.~AheadFile();
  return closed;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  AheadFile& f = ahead(file);
  if (f.mainDatabase && amount > 0 && amount <= kPiece / 2 && offset >= 0) {
    if (!f.covers(offset, amount)) f.fill(offset);
    if (f.covers(offset, amount)) {
      std::memcpy(out, f.piece.get() + (offset - f.start), size_t(amount));
      return SQLITE_OK;
    }
  }
  return f.system->pMethods->xRead(f.system, out, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset) {
  ahead(file).drop();
  return systemFile(file)->pMethods->xWrite(systemFile(file), bytes, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
  ahead(file).drop();
  return systemFile(file)->pMethods->xTruncate(systemFile(file), size);
}

int fileSync(sqlite3_file* file, int flags) {
  return systemFile(file)->pMethods->xSync(systemFile(file), flags);
}

int fileFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return systemFile(file)->pMethods->xFileSize(systemFile(file), size);
}

int fileLock(sqlite3_file* file, int level) {
  ahead(file).drop();
  return systemFile(file)->pMethods->xLock(systemFile(file), level);
}

int fileUnlock(sqlite3_file* file, int level) {
  ahead(file).drop();
  return systemFile(file)->pMethods->xUnlock(systemFile(file), level);
}

int fileCheckReservedLock(sqlite3_file* file, int* reserved) {
  return systemFile(file)->pMethods->xCheckReservedLock(systemFile(file), reserved);
}

int fileFileControl(sqlite3_file* file, int op, void* argument) {
  return systemFile(file)->pMethods->xFileControl(systemFile(file), op, argument);
}

int fileSectorSize(sqlite3_file* file) {
  return systemFile(file)->pMethods->xSectorSize(systemFile(file));
}

int fileDeviceCharacteristics(sqlite3_file* file) {
  return systemFile(file)->pMethods->xDeviceCharacteristics(systemFile(file));
}

int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
  return systemFile(file)->pMethods->xShmMap(systemFile(file), region, size, extend, mapped);
}

int fileShmLock(sqlite3_file* file, int offset, int count, int flags) {
  ahead(file).drop();
  return systemFile(file)->pMethods->xShmLock(systemFile(file), offset, count, flags);
}

void fileShmBarrier(sqlite3_file* file) {
  systemFile(file)->pMethods->xShmBarrier(systemFile(file));
}

int fileShmUnmap(sqlite3_file* file, int remove) {
  return systemFile(file)->pMethods->xShmUnmap(systemFile(file), remove);
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** mapped) {
  return systemFile(file)->pMethods->xFetch(systemFile(file), offset, amount, mapped);
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* mapped) {
  return systemFile(file)->pMethods->xUnfetch(systemFile(file), offset, mapped);
}

// The calls of each version of the file's methods, as many as the system's file has.
constexpr sqlite3_io_methods methodsOfVersion(int version) {
  return {version,
          fileClose,
          fileRead,
          fileWrite,
          fileTruncate,
          fileSync,
          fileFileSize,
          fileLock,
          fileUnlock,
          fileCheckReservedLock,
          fileFileControl,
          fileSectorSize,
          fileDeviceCharacteristics,
          version >= 2 ? fileShmMap : nullptr,
          version >= 2 ? fileShmLock : nullptr,
          version >= 2 ? fileShmBarrier : nullptr,
          version >= 2 ? fileShmUnmap : nullptr,
          version >= 3 ? fileFetch : nullptr,
          version >= 3 ? fileUnfetch : nullptr};
}
constexpr sqlite3_io_methods kMethods[] = {methodsOfVersion(1), methodsOfVersion(2),
                                           methodsOfVersion(3)};

// --- The layer's calls --------------------------------------------------------------------------

int layerOpen(sqlite3_vfs* layer, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* system = systemLayer(layer);
  AheadFile& f = *new (file) AheadFile;
  f.system = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kSystemOffset);
  f.system->pMethods = nullptr;
  f.mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const int opened = system->xOpen(system, name, f.system, flags, outFlags);
  // As the system's file says: with methods, the engine calls close even after a failure.
  if (f.system->pMethods == nullptr) {
    f.~AheadFile();
    file->pMethods = nullptr;
    return opened;
  }
  const int version = std::clamp(f.system->pMethods->iVersion, 1, 3);
  file->pMethods = &kMethods[version - 1];
  return opened;
}

int layerRemove(sqlite3_vfs* layer, const char* name, int syncDirectory) {
  return systemLayer(layer)->xDelete(systemLayer(layer), name, syncDirectory);
}
int layerAccess(sqlite3_vfs* layer, const char* name, int flags, int* result) {
  return systemLayer(layer)->xAccess(systemLayer(layer), name, flags, result);
}
int layerFullPathname(sqlite3_vfs* layer, const char* name, int size, char* out) {
  return systemLayer(layer)->xFullPathname(systemLayer(layer), name, size, out);
}
void* layerDlOpen(sqlite3_vfs* layer, const char* name) {
  return systemLayer(layer)->xDlOpen(systemLayer(layer), name);
}
void layerDlError(sqlite3_vfs* layer, int size, char* out) {
  systemLayer(layer)->xDlError(systemLayer(layer), size, out);
}
void (*layerDlSym(sqlite3_vfs* layer, void* library, const char* symbol))() {
  return systemLayer(layer)->xDlSym(systemLayer(layer), library, symbol);
}
void layerDlClose(sqlite3_vfs* layer, void* library) {
  systemLayer(layer)->xDlClose(systemLayer(layer), library);
}
int layerRandomness(sqlite3_vfs* layer, int size, char* out) {
  return systemLayer(layer)->xRandomness(systemLayer(layer), size, out);
}
int layerSleep(sqlite3_vfs* layer, int microseconds) {
  return systemLayer(layer)->xSleep(systemLayer(layer), microseconds);
}
int layerCurrentTime(sqlite3_vfs* layer, double* now) {
  return systemLayer(layer)->xCurrentTime(systemLayer(layer), now);
}
int layerLastError(sqlite3_vfs* layer, int size, char* out) {
  return systemLayer(layer)->xGetLastError(systemLayer(layer), size, out);
}
int layerCurrentTimeInt64(sqlite3_vfs* layer, sqlite3_int64* now) {
  return systemLayer(layer)->xCurrentTimeInt64(systemLayer(layer), now);
}
int layerSetSystemCall(sqlite3_vfs* layer, const char* name, sqlite3_syscall_ptr call) {
  return systemLayer(layer)->xSetSystemCall(systemLayer(layer), name, call);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs* layer, const char* name) {
  return systemLayer(layer)->xGetSystemCall(systemLayer(layer), name);
}
const char* layerNextSystemCall(sqlite3_vfs* layer, const char* name) {
  return systemLayer(layer)->xNextSystemCall(systemLayer(layer), name);
}

// The layer over `system`, which has every call of the third version (the system's layer on
// Linux).
sqlite3_vfs layerOver(sqlite3_vfs* system) {
  sqlite3_vfs layer{};
  layer.iVersion = 3;
  layer.szOsFile = int(kSystemOffset) + system->szOsFile;
  layer.mxPathname = system->mxPathname;
  layer.zName = kReadAheadName;
  layer.pAppData = system;
  layer.xOpen = layerOpen;
  layer.xDelete = layerRemove;
  layer.xAccess = layerAccess;
  layer.xFullPathname = layerFullPathname;
  layer.xDlOpen = layerDlOpen;
  layer.xDlError = layerDlError;
  layer.xDlSym = layerDlSym;
  layer.xDlClose = layerDlClose;
  layer.xRandomness = layerRandomness;
  layer.xSleep = layerSleep;
  layer.xCurrentTime = layerCurrentTime;
  layer.xGetLastError = layerLastError;
  layer.xCurrentTimeInt64 = layerCurrentTimeInt64;
  layer.xSetSystemCall = layerSetSystemCall;
  layer.xGetSystemCall = layerGetSystemCall;
  layer.xNextSystemCall = layerNextSystemCall;
  return layer;
}

}  // namespace

void readDatabasesAhead() {
  // The engine keeps a pointer to the layer for as long as the process runs.
  static std::once_flag installed;
  static sqlite3_vfs layer;
  std::call_once(installed, [] {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    if (system == nullptr || system->iVersion < 3 || system->xSetSystemCall == nullptr) return;
    layer = layerOver(system);
    sqlite3_vfs_register(&layer, 1);
  });
}

}  // namespace guide
