/*
 * Gives callers a file's size or a read-only view of its bytes, through the Windows API under
 * _WIN32 and through POSIX calls elsewhere. Both branches take the same path: open, measure, map,
 * then close the file before returning, so a successful tbMapFile leaves the caller holding just
 * the view. That view is released with tbUnmapFile, which needs the mapped size for munmap and
 * ignores it on Windows. No state is kept between calls.
 */
#include <cstdio>

#include "tablebases/prober.h"

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

bool tbIsPathSeparator(char c) { return c == ';'; }

static HANDLE openReadOnly(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
}

bool tbFileSize(const char* path, uint64_t* size) {
    HANDLE file = openReadOnly(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length;
    bool ok = GetFileSizeEx(file, &length) != 0;
    CloseHandle(file);
    // The caller's value is written on success alone, so a false return leaves it as it was.
    if (ok) *size = uint64_t(length.QuadPart);
    return ok;
}

const uint8_t* tbMapFile(const char* path, const char* label, size_t* size) {
    HANDLE file = openReadOnly(path);
    // A file that cannot be opened is an ordinary outcome and stays silent; messages start with
    // failures after the open.
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length) || length.QuadPart <= 0) {
        CloseHandle(file);
        std::fprintf(stderr, "Corrupted table.\n");
        return nullptr;
    }
    *size = size_t(length.QuadPart);
    // Two zero size halves mean the file's current length. Windows refuses that for an empty file,
    // which was turned away above.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (!mapping) {
        std::fprintf(stderr, "CreateFileMapping() failed, error = %lu.\n", GetLastError());
        std::fprintf(stderr, "Could not map %s into memory.\n", label);
        return nullptr;
    }
    // The view keeps the mapping alive after its handle is closed.
    void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    // Taken before CloseHandle, which may replace the thread's last error; it is used only when
    // data is null.
    DWORD error = GetLastError();
    if (!CloseHandle(mapping)) std::fprintf(stderr, "CloseHandle failed, error code %lu\n", GetLastError());
    if (!data) {
        std::fprintf(stderr, "MapViewOfFile() failed, error = %lu.\n", error);
        std::fprintf(stderr, "Could not map %s into memory.\n", label);
        return nullptr;
    }
    return static_cast<const uint8_t*>(data);
}

void tbUnmapFile(const uint8_t* data, size_t) {
    if (!UnmapViewOfFile(data)) std::fprintf(stderr, "unmap failed, error code %lu\n", GetLastError());
}

#else

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool tbIsPathSeparator(char c) { return c == ';' || c == ':'; }

// Non-blocking so that a stray FIFO of that name cannot stall the engine.
static int openReadOnly(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK); }

bool tbFileSize(const char* path, uint64_t* size) {
    int fd = openReadOnly(path);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    ::close(fd);
    if (ok) *size = uint64_t(info.st_size);
    return ok;
}

const uint8_t* tbMapFile(const char* path, const char* label, size_t* size) {
    int fd = openReadOnly(path);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        std::fprintf(stderr, "Corrupted table.\n");
        return nullptr;
    }
    *size = size_t(info.st_size);
    void* data = mmap(nullptr, *size, PROT_READ, MAP_SHARED, fd, 0);
    // Saved before close, which may change errno. The mapping itself outlives the descriptor.
    int error = errno;
    ::close(fd);
    // mmap reports failure as MAP_FAILED, not as a null pointer.
    if (data == MAP_FAILED) {
        std::fprintf(stderr, "mmap() failed, error = %lu.\n", static_cast<unsigned long>(error));
        std::fprintf(stderr, "Could not map %s into memory.\n", label);
        return nullptr;
    }
    return static_cast<const uint8_t*>(data);
}

void tbUnmapFile(const uint8_t* data, size_t size) {
    if (munmap(const_cast<uint8_t*>(data), size) != 0)
        std::fprintf(stderr, "unmap failed, error code %lu\n", static_cast<unsigned long>(errno));
}

#endif
