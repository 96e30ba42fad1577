#pragma once
// Byte buffers that a thread keeps from one use to the next. The session makes an archive, a
// record of its log or a piece of a text file at every step, and memory taken fresh from the
// allocator each time, and given back after, cost more than the work done in it.
//
// A holder takes one of the thread's kept buffers, empty but with the memory it had, and gives it
// back when it ends; several holders at once on one thread each have a buffer of their own. A
// buffer that grew beyond kMaxKeptBytes lets its memory go. Once the thread's kept buffers are
// gone (while the thread's or the program's objects are destroyed) holders have fresh ones.

#include <cstddef>
#include <cstdint>
#include <vector>

class CThreadBuffer {
public:
    static constexpr size_t kMaxKeptBytes = 1024 * 1024;

    CThreadBuffer();
    ~CThreadBuffer();
    CThreadBuffer(const CThreadBuffer&) = delete;
    CThreadBuffer& operator=(const CThreadBuffer&) = delete;

    // Empty when taken; the holder may grow it, move it away or swap it as it likes.
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
