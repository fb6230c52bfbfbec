#pragma once

// Named shared memory with the Windows file-mapping lifetime: created zeroed by whichever
// process opens it first, "already existed" reported to later openers, gone when the last
// process (or crashed process) has closed it. A file of mode 0600 in the user's runtime folder
// (pal::RuntimeDir), named by pal::ScopedName("shm", name), mapped with mmap; an object of
// another owner found there is refused (ERROR_ACCESS_DENIED, and a line that names it).

#include <cstddef>
#include <string>
#include <string_view>

#include "qb/export.h"

namespace pal {

class QB_EXPORT SharedMemory {
public:
    enum class Mode { CreateOrOpen, OpenExisting };

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;

    // Maps `size` bytes. With CreateOrOpen a missing mapping is created zeroed; an existing one
    // is opened (its size must be at least `size`). OpenExisting fails when there is none.
    // false on failure, with pal::SetLastError.
    bool Open(std::string_view name, std::size_t size, Mode mode = Mode::CreateOrOpen);
    void Close();

    bool IsOpen() const { return data_ != nullptr; }
    bool AlreadyExisted() const { return already_existed_; }
    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& name() const { return name_; }

    // Backs the `length` bytes from `offset` with memory now and maps them writable in this
    // process, in one call for all their pages, so that the first writes there take no page
    // fault each. false when nothing is mapped or the system cannot; the pages then come with
    // the first write as before.
    bool Populate(std::size_t offset, std::size_t length);

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool already_existed_ = false;
    int lock_fd_ = -1;
    std::string name_;
    std::string file_path_;
    std::string lock_path_;
};

}  // namespace pal
