/*
 * Supplies request bodies as byte streams, from shared memory or from a file, behind one interface
 * that the two factories at the end return. The HTTP transport opens a stream, asks its length,
 * reads it in pieces and closes it; a seek rewinds it when the request has to go out again. Each
 * class pairs an offset with a status, and a read moves to AtEnd along with the last byte rather
 * than on the next empty read.
 */
#include "platform/net/InputStream.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {

namespace {

class DataInputStream final : public InputStream {
public:
    explicit DataInputStream(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    bool open() override {
        status_ = Status::Open;
        return true;
    }
    void close() override { status_ = Status::Closed; }
    long read(std::uint8_t* buffer, size_t maxLength) override {
        // Past the end a read gives 0; before open() or after close() it gives -1, so callers can
        // tell a finished body from an unusable one.
        if (status_ != Status::Open) return status_ == Status::AtEnd ? 0 : -1;
        size_t size = data_ ? data_->size() : 0;
        // The inner min keeps the subtraction from wrapping below zero. With 10 bytes, offset 8
        // and maxLength 4, count is 2 and the status becomes AtEnd.
        size_t count = std::min(maxLength, size - std::min(offset_, size));
        if (count > 0) std::memcpy(buffer, data_->data() + offset_, count);
        offset_ += count;
        if (offset_ >= size) status_ = Status::AtEnd;
        return static_cast<long>(count);
    }
    bool seek(std::uint64_t offset) override {
        size_t size = data_ ? data_->size() : 0;
        // An offset equal to the size is allowed and lands on AtEnd. AtEnd itself does not refuse
        // a seek, since a rewind usually follows a complete read.
        if (offset > size || status_ == Status::Closed || status_ == Status::NotOpen) return false;
        offset_ = static_cast<size_t>(offset);
        status_ = offset_ >= size ? Status::AtEnd : Status::Open;
        return true;
    }
    std::optional<std::uint64_t> length() const override { return data_ ? data_->size() : 0; }
    Status streamStatus() const override { return status_; }
    std::optional<Error> streamError() const override { return std::nullopt; }

private:
    std::shared_ptr<const Data> data_;
    size_t offset_ = 0;
    Status status_ = Status::NotOpen;
};

class FileInputStream final : public InputStream {
public:
    explicit FileInputStream(std::string path) : path_(std::move(path)) {}
    ~FileInputStream() override { close(); }

    bool open() override {
        if (fd_ >= 0) return true;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
            fail(errno);
            return false;
        }
        // Measured once, at open: length() and the bounds in read() and seek() all rest on this
        // value.
        size_ = static_cast<std::uint64_t>(info.st_size);
        status_ = Status::Open;
        return true;
    }
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        // A failure stays visible in the status after closing.
        if (status_ != Status::Error) status_ = Status::Closed;
    }
    long read(std::uint8_t* buffer, size_t maxLength) override {
        if (status_ == Status::AtEnd) return 0;
        if (status_ != Status::Open) return -1;
        // Never past the measured size, even if the file grows meanwhile.
        size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(maxLength, size_ - std::min(offset_, size_)));
        ssize_t n = wanted == 0 ? 0 : ::read(fd_, buffer, wanted);
        if (n < 0) {
            fail(errno);
            return -1;
        }
        offset_ += static_cast<std::uint64_t>(n);
        // A read of 0 before size_ means the file shrank; the stream then ends short of its
        // announced length.
        if (n == 0 || offset_ >= size_) status_ = Status::AtEnd;
        return static_cast<long>(n);
    }
    bool seek(std::uint64_t offset) override {
        // Moves the descriptor's own position together with offset_, because read() continues from
        // the descriptor.
        if (fd_ < 0 || offset > size_ || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
        offset_ = offset;
        status_ = offset_ >= size_ ? Status::AtEnd : Status::Open;
        return true;
    }
    std::optional<std::uint64_t> length() const override {
        // The size is known only while the file is open, so open() must come first.
        if (fd_ < 0) return std::nullopt;
        return size_;
    }
    Status streamStatus() const override { return status_; }
    std::optional<Error> streamError() const override { return error_; }

private:
    void fail(int code) {
        error_ = Error::withDescription(FileManager::ErrorDomain, code,
                                        format("The body file %s could not be read: %s", path_.c_str(),
                                               std::strerror(code)));
        status_ = Status::Error;
    }

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;
    Status status_ = Status::NotOpen;
    std::optional<Error> error_;
};

} // namespace

Ref<InputStream> InputStream::withData(std::shared_ptr<const Data> data) { return make<DataInputStream>(std::move(data)); }
Ref<InputStream> InputStream::withFile(std::string path) { return make<FileInputStream>(std::move(path)); }

} // namespace zd
