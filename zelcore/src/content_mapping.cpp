/*
 * Shares one file's bytes between processes through named memory: the first caller reads the file
 * and fills the mapping, and later ones attach to it without reading the file. A 16-byte header in
 * front carries the size and a ready mark. Attaching and creating both run under one named lock,
 * held until the call returns, so a mapping without the mark was abandoned and is not still being
 * filled.
 */
#include "content_mapping.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pal/paths.h"
#include "pal/sync.h"

namespace zelcore::detail {

namespace {

// Holds the named lock for one scope.
class InitLock {
public:
    InitLock() {
        if (mutex_.Open(kUiContentLockName)) {
            const pal::DWORD result = mutex_.Wait(pal::INFINITE);
            // An abandoned wait also hands over the lock, left by an owner that died; the ready
            // mark then tells whether that owner had finished filling.
            held_ = result == pal::WAIT_OBJECT_0 || result == pal::WAIT_ABANDONED;
        }
    }
    ~InitLock() {
        if (held_) mutex_.Release();
    }
    InitLock(const InitLock&) = delete;
    InitLock& operator=(const InitLock&) = delete;
    bool held() const { return held_; }

private:
    pal::NamedMutex mutex_;
    bool held_ = false;
};

// Attaches to a mapping that an earlier opener created and filled.
MappingResult AttachExisting(ContentMapping& out, bool& exists) {
    exists = false;
    pal::SharedMemory head;
    if (!head.Open(kUiContentMappingName, sizeof(UiContentMappingHeader),
                   pal::SharedMemory::Mode::OpenExisting))
        return MappingResult::Failed;
    exists = true;
    const auto* header = static_cast<const UiContentMappingHeader*>(head.data());
    if (header->ready != 1) return MappingResult::Failed;  // its creator died while filling it
    const std::uint64_t size = header->size;
    // Opened again at full length, now that the header has given the size: a 1000-byte file needs
    // 1016 bytes.
    if (!out.shm.Open(kUiContentMappingName, sizeof(UiContentMappingHeader) + size,
                      pal::SharedMemory::Mode::OpenExisting))
        return MappingResult::Failed;
    out.data = static_cast<const pal::BYTE*>(out.shm.data()) + sizeof(UiContentMappingHeader);
    out.size = static_cast<std::size_t>(size);
    return MappingResult::Ok;
}

}  // namespace

MappingResult OpenUiContentMapping(const std::string& path, ContentMapping& out) {
    InitLock lock;
    if (!lock.held()) return MappingResult::Failed;

    bool exists = false;
    const MappingResult attached = AttachExisting(out, exists);
    // A mapping that exists but cannot be used ends the call here; the file is read only when the
    // header could not be opened.
    if (exists) return attached;

    auto file_path = pal::FindFileNoCase(path);
    if (!file_path) return MappingResult::NoFile;
    std::ifstream in(*file_path, std::ios::binary);
    if (!in) return MappingResult::NoFile;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return MappingResult::Failed;

    if (!out.shm.Open(kUiContentMappingName, sizeof(UiContentMappingHeader) + bytes.size(),
                      pal::SharedMemory::Mode::CreateOrOpen) ||
        out.shm.AlreadyExisted())
        return MappingResult::Failed;
    auto* header = static_cast<UiContentMappingHeader*>(out.shm.data());
    auto* body = static_cast<pal::BYTE*>(out.shm.data()) + sizeof(UiContentMappingHeader);
    // An empty file is valid and leaves a mapping of just the header, with size 0.
    if (!bytes.empty()) std::memcpy(body, bytes.data(), bytes.size());
    header->size = bytes.size();
    // Set last, after bytes and size, because AttachExisting trusts both once it reads 1.
    header->ready = 1;
    out.data = body;
    out.size = bytes.size();
    return MappingResult::Ok;
}

}  // namespace zelcore::detail
